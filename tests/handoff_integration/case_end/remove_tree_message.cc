#include "case_end/remove_tree_message.h"

#include <cstdint>

namespace suite {
namespace {

constexpr std::string_view kLeftOut = "\u2026";  // "…"

bool is_continuation(char byte) { return (static_cast<std::uint8_t>(byte) & 0xC0) == 0x80; }

}  // namespace

std::string shown_path(std::string_view path) {
  if (path.size() <= 2 * kShownPathEnd + kLeftOut.size()) return std::string(path);
  // Back off to the start of a character, at most three bytes, at both cuts.
  std::size_t head_end = kShownPathEnd;
  for (int i = 0; i < 3 && is_continuation(path[head_end]); ++i) --head_end;
  std::size_t tail_start = path.size() - kShownPathEnd;
  for (int i = 0; i < 3 && is_continuation(path[tail_start]); ++i) ++tail_start;
  std::string shown(path.substr(0, head_end));
  shown += kLeftOut;
  shown += path.substr(tail_start);
  return shown;
}

}  // namespace suite
