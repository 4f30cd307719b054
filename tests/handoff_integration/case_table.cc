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

constexpr auto kCases = std::to_array<CaseDescriptor>({
    {"chain_root_still_uses_stdio_relay", true, kChainRootReason,
     &chain_root_still_uses_stdio_relay},
    {"extract_from_missing_plugin", false, {}, &extract_from_missing_plugin},
    {"extract_from_valid_manifest", false, {}, &extract_from_valid_manifest},
    {"handoff_child_defers_via_sentinel_exit_code",
     false,
     {},
     &handoff_child_defers_via_sentinel_exit_code},
    {"handoff_child_does_not_wipe_inbox", false, {}, &handoff_child_does_not_wipe_inbox},
    {"handoff_child_env_bypasses_duplicate_guard",
     false,
     {},
     &handoff_child_env_bypasses_duplicate_guard},
    {"handoff_none_when_installpath_has_no_binary",
     false,
     {},
     &handoff_none_when_installpath_has_no_binary},
    {"handoff_none_when_installpath_points_to_same_binary",
     false,
     {},
     &handoff_none_when_installpath_points_to_same_binary},
    {"handoff_none_when_manifest_malformed_passes_through",
     false,
     {},
     &handoff_none_when_manifest_malformed_passes_through},
    {"handoff_none_when_manifest_missing_passes_through",
     false,
     {},
     &handoff_none_when_manifest_missing_passes_through},
    {"handoff_none_when_zib_plexar_missing", false, {}, &handoff_none_when_zib_plexar_missing},
    {"is_same_file_literal_path_equality", false, {}, &is_same_file_literal_path_equality},
    {"is_same_file_nonexistent_pair_returns_false", false, {},
     &is_same_file_nonexistent_pair_returns_false},
    {"nested_psyche_layout", false, {}, &nested_psyche_layout},
    {"psyche_relocate_on_start", false, {}, &psyche_relocate_on_start},
    // {"psyche_wrapper_5arg_argv_backward_compat", false, {},
    // &psyche_wrapper_5arg_argv_backward_compat},
    {"trampoline_forwards_to_new_binary", false, {}, &trampoline_forwards_to_new_binary},
    {"trampoline_guard_breaks_infinite_loop", false, {}, &trampoline_guard_breaks_infinite_loop},
    {"under_wrapper_env_causes_exit_2_and_defer_tag",
     false,
     {},
     &under_wrapper_env_causes_exit_2_and_defer_tag},
    {"under_wrapper_env_without_handoff_polls_normally",
     false,
     {},
     &under_wrapper_env_without_handoff_polls_normally},
});

// Strictly ascending names: the report order, and no name twice.
static_assert(std::ranges::adjacent_find(kCases, std::ranges::greater_equal{},
                                         &CaseDescriptor::name) == kCases.end());
// A reason exactly where the ignore flag is set.
static_assert(std::ranges::all_of(kCases, [](const CaseDescriptor& c) {
  return c.ignore == !c.ignore_reason.empty();
}));

}  // namespace

std::span<const CaseDescriptor> case_table() { return kCases; }

}  // namespace suite
