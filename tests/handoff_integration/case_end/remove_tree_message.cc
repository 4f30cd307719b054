#include "case_end/remove_tree_message.h"

#include "text/text.h"

namespace suite {
namespace {

constexpr std::string_view kLeftOut = "\u2026";  // "…"

}  // namespace

std::string shown_path(std::string_view path) {
  if (path.size() <= 2 * kShownPathEnd + kLeftOut.size()) return std::string(path);
  // What is left out takes whole characters at both cuts.
  const std::size_t head_end = utf8_cut(path, kShownPathEnd, CutToward::kStart);
  const std::size_t tail_start = utf8_cut(path, path.size() - kShownPathEnd, CutToward::kEnd);
  std::string shown(path.substr(0, head_end));
  shown += kLeftOut;
  shown += path.substr(tail_start);
  return shown;
}

}  // namespace suite
