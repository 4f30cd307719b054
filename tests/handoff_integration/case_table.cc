#include "case_table.h"

#include <algorithm>
#include <array>
#include <functional>

#include "cases.h"

namespace suite {
namespace {

constexpr std::string_view kChainRootReason =
    "negative-control: long-running subprocess fixture deferred; positive assertion in "
    "handoff_child_defers_via_sentinel_exit_code";

// A case is registered under its function's name, so the two cannot differ,
// and with the place CASE_DEFINITION recorded for it.
#define CASE(body) \
  CaseDescriptor { #body, false, {}, &body##_source, &body }
#define IGNORED_CASE(body, reason) \
  CaseDescriptor { #body, true, reason, &body##_source, &body }

// Names compare character by character: handoff_none_when_installpath_has_no_binary precedes
// handoff_none_when_installpath_points_to_same_binary because h sorts before p.
constexpr auto kCases = std::to_array<CaseDescriptor>({
    IGNORED_CASE(chain_root_still_uses_stdio_relay, kChainRootReason),
    CASE(extract_from_missing_plugin),
    CASE(extract_from_valid_manifest),
    CASE(handoff_child_defers_via_sentinel_exit_code),
    CASE(handoff_child_does_not_wipe_inbox),
    CASE(handoff_child_env_bypasses_duplicate_guard),
    CASE(handoff_none_when_installpath_has_no_binary),
    CASE(handoff_none_when_installpath_points_to_same_binary),
    CASE(handoff_none_when_manifest_malformed_passes_through),
    CASE(handoff_none_when_manifest_missing_passes_through),
    CASE(handoff_none_when_zib_plexar_missing),
    CASE(is_same_file_literal_path_equality),
    CASE(is_same_file_nonexistent_pair_returns_false),
    CASE(nested_psyche_layout),
    CASE(psyche_relocate_on_start),
    CASE(psyche_wrapper_5arg_argv_backward_compat),
    CASE(trampoline_forwards_to_new_binary),
    CASE(trampoline_guard_breaks_infinite_loop),
    CASE(under_wrapper_env_causes_exit_2_and_defer_tag),
    CASE(under_wrapper_env_without_handoff_polls_normally),
});

#undef IGNORED_CASE
#undef CASE

static_assert(kCases.size() == 20);
// Strictly ascending names: the report order, and no name twice.
// Plain loops: libc++ 14 has neither std::ranges::adjacent_find nor all_of.
constexpr bool names_ascend() {
  for (std::size_t i = 1; i < kCases.size(); ++i) {
    if (kCases[i - 1].name >= kCases[i].name) {
      return false;
    }
  }
  return true;
}
static_assert(names_ascend());
// A reason exactly where the ignore flag is set.
constexpr bool reasons_match_ignore_flags() {
  for (const CaseDescriptor& c : kCases) {
    if (c.ignore != !c.ignore_reason.empty()) {
      return false;
    }
  }
  return true;
}
static_assert(reasons_match_ignore_flags());

}  // namespace

// The array has static storage, so the span stays valid for the whole run.
std::span<const CaseDescriptor> case_table() { return kCases; }

}  // namespace suite
