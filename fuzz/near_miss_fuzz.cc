// Looks for a needle in arbitrary stream texts, as a failing check does
// with what a tool wrote. Nothing may crash or read out of bounds, and the
// lines it makes must stay escaped: no control character but the line
// feeds that separate them (and tabs, which printable keeps), so a tool's output cannot drive the
// terminal through a diagnosis line.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "text/near_miss.h"
#include "text/stream_lines.h"

namespace {

void require_escaped(const std::string& lines) {
  for (const char c : lines) {
    const auto b = static_cast<unsigned char>(c);
    if ((b < 0x20 && c != '\n' && c != '\t') || b == 0x7f) std::abort();
  }
}

}  // namespace

// The first byte gives the needle's length; the rest, split at its middle,
// is the two streams.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t needle_size = std::min<std::size_t>(data[0] % 64, bytes.size());
  const std::string_view needle = bytes.substr(0, needle_size);
  const std::string_view rest = bytes.substr(needle_size);
  const suite::NamedStream err{"standard error", rest.substr(0, rest.size() / 2)};
  const suite::NamedStream out{"standard output", rest.substr(rest.size() / 2)};
  require_escaped(suite::where_else(needle, err, out));
  require_escaped(suite::closest_of(needle, out, err));
  require_escaped(suite::found_on(needle, err));
  require_escaped(suite::stream_ends(err, out));
  return 0;
}
