// Every case of the suite. The case table lists them in their report order;
// each function passes by returning and fails through a GoogleTest fatal
// assertion or by throwing suite::CaseFailure (see failure.h).
#pragma once

namespace suite {

// Trampoline (cases_trampoline.cc)
void chain_root_still_uses_stdio_relay();
void trampoline_forwards_to_new_binary();
void trampoline_guard_breaks_infinite_loop();

// Manifest install path and same-file check (cases_library.cc)
void extract_from_missing_plugin();
void extract_from_valid_manifest();
void is_same_file_literal_path_equality();
void is_same_file_nonexistent_pair_returns_false();

// Handoff child (cases_handoff_child.cc)
void handoff_child_defers_via_sentinel_exit_code();
void handoff_child_does_not_wipe_inbox();
void handoff_child_env_bypasses_duplicate_guard();

// Pass-through (cases_passthrough.cc)
void handoff_none_when_installpath_has_no_binary();
void handoff_none_when_installpath_points_to_same_binary();
void handoff_none_when_manifest_malformed_passes_through();
void handoff_none_when_manifest_missing_passes_through();
void handoff_none_when_zib_plexar_missing();

// Psyche perch layout (cases_perch.cc)
void nested_psyche_layout();
void psyche_relocate_on_start();

// Grammar (cases_grammar.cc)
void psyche_wrapper_5arg_argv_backward_compat();

// Wrapper environment (cases_wrapper.cc)
void under_wrapper_env_causes_exit_2_and_defer_tag();
void under_wrapper_env_without_handoff_polls_normally();

}  // namespace suite
