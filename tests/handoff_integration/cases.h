// Every case of the suite. The case table lists them in their report order;
// each function passes by returning and fails through a GoogleTest fatal
// assertion or by throwing suite::CaseFailure (see failure.h).
#pragma once

#include "case_table.h"

// Declares a case: its function, and where CASE_DEFINITION put it.
#define DECLARE_CASE(name) \
  void name();             \
  extern const CaseSource name##_source

// Begins a case's definition: `CASE_DEFINITION(name) { ... }`, on the line
// the harness then reports the case at.
#define CASE_DEFINITION(name)                         \
  const CaseSource name##_source{__FILE__, __LINE__}; \
  void name()

namespace suite {

// Trampoline (cases_trampoline.cc)
DECLARE_CASE(chain_root_still_uses_stdio_relay);
DECLARE_CASE(trampoline_forwards_to_new_binary);
DECLARE_CASE(trampoline_guard_breaks_infinite_loop);

// Manifest install path and same-file check (cases_library.cc)
DECLARE_CASE(extract_from_missing_plugin);
DECLARE_CASE(extract_from_valid_manifest);
DECLARE_CASE(is_same_file_literal_path_equality);
DECLARE_CASE(is_same_file_nonexistent_pair_returns_false);

// Handoff child (cases_handoff_child.cc)
DECLARE_CASE(handoff_child_defers_via_sentinel_exit_code);
DECLARE_CASE(handoff_child_does_not_wipe_inbox);
DECLARE_CASE(handoff_child_env_bypasses_duplicate_guard);

// Pass-through (cases_passthrough.cc)
DECLARE_CASE(handoff_none_when_installpath_has_no_binary);
DECLARE_CASE(handoff_none_when_installpath_points_to_same_binary);
DECLARE_CASE(handoff_none_when_manifest_malformed_passes_through);
DECLARE_CASE(handoff_none_when_manifest_missing_passes_through);
DECLARE_CASE(handoff_none_when_zib_plexar_missing);

// Psyche perch layout (cases_perch.cc)
DECLARE_CASE(nested_psyche_layout);
DECLARE_CASE(psyche_relocate_on_start);

// Grammar (cases_grammar.cc)
DECLARE_CASE(psyche_wrapper_5arg_argv_backward_compat);

// Wrapper environment (cases_wrapper.cc)
DECLARE_CASE(under_wrapper_env_causes_exit_2_and_defer_tag);
DECLARE_CASE(under_wrapper_env_without_handoff_polls_normally);

}  // namespace suite
