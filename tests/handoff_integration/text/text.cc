#include "text/text.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

namespace suite {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// Length of the valid UTF-8 sequence starting at `at`, or 0 if there is
// none; `consumed` then says how many bytes form the invalid prefix.
std::size_t valid_sequence(std::string_view s, std::size_t at, std::size_t& consumed) {
  const auto lead = static_cast<std::uint8_t>(s[at]);
  consumed = 1;
  std::size_t length = 0;
  std::uint8_t lo = 0x80;  // range allowed for the second byte
  std::uint8_t hi = 0xBF;
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) lo = 0xA0;  // no overlong forms
    if (lead == 0xED) hi = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) lo = 0x90;  // no overlong forms
    if (lead == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  for (std::size_t k = 1; k < length; ++k) {
    if (at + k >= s.size()) return 0;
    const auto byte = static_cast<std::uint8_t>(s[at + k]);
    const bool ok = (k == 1) ? (byte >= lo && byte <= hi) : (byte >= 0x80 && byte <= 0xBF);
    if (!ok) return 0;
    consumed = k + 1;
  }
  return length;
}

}  // namespace

std::string lossy_text(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size();) {
    std::size_t consumed = 0;
    const std::size_t length = valid_sequence(bytes, at, consumed);
    if (length != 0) {
      text.append(bytes.substr(at, length));
      at += length;
    } else {
      text.append(kReplacement);
      at += consumed;
    }
  }
  return text;
}

std::size_t utf8_cut(std::string_view text, std::size_t at, CutToward toward) {
  const auto is_continuation = [&](std::size_t i) {
    return (static_cast<std::uint8_t>(text[i]) & 0xC0) == 0x80;
  };
  for (int i = 0; i < 3 && at < text.size() && is_continuation(at); ++i) {
    if (toward == CutToward::kStart) {
      if (at == 0) break;
      --at;
    } else {
      ++at;
    }
  }
  return at;
}

std::string shown_stream(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return printable(text);
  // The part left out takes whole characters at both cuts.
  const std::size_t head_end = utf8_cut(text, limit / 2, CutToward::kStart);
  const std::size_t tail_start = utf8_cut(text, text.size() - limit / 2, CutToward::kEnd);
  std::string shown(text.substr(0, head_end));
  shown += "\n[... " + std::to_string(tail_start - head_end) + " bytes not shown";
  // A capture cut at its cap says so in its middle, which is what is left
  // out here: the omission line carries it on.
  const std::string_view omitted = text.substr(head_end, tail_start - head_end);
  constexpr std::string_view kCutNote = "[capture cut: ";
  if (const std::size_t at = omitted.find(kCutNote); at != std::string_view::npos) {
    const std::size_t end = omitted.find(']', at);
    if (end != std::string_view::npos) {
      shown += "; ";
      shown += omitted.substr(at + 1, end - at - 1);
    }
  }
  shown += " ...]\n";
  shown.append(text.substr(tail_start));
  return printable(shown);
}

namespace {

std::string escaped(std::string_view text, bool keep_line_feed) {
  static constexpr char kHex[] = "0123456789abcdef";
  auto hex = [](std::uint8_t byte) {
    return std::string{'\\', 'x', kHex[byte >> 4], kHex[byte & 0xF]};
  };
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const auto byte = static_cast<std::uint8_t>(text[at]);
    std::size_t consumed = 0;
    const std::size_t length = valid_sequence(text, at, consumed);
    if (length == 0) {
      for (std::size_t k = 0; k < consumed; ++k) {
        out += hex(static_cast<std::uint8_t>(text[at + k]));
      }
      at += consumed;
    } else if (length == 2 && byte == 0xC2 && static_cast<std::uint8_t>(text[at + 1]) < 0xA0) {
      out += "\\u00";
      out += kHex[static_cast<std::uint8_t>(text[at + 1]) >> 4];
      out += kHex[static_cast<std::uint8_t>(text[at + 1]) & 0xF];
      at += 2;
    } else if (length > 1 || (byte >= 0x20 && byte != 0x7F) || byte == '\t' ||
               (byte == '\n' && keep_line_feed)) {
      out.append(text.substr(at, length));
      at += length;
    } else {
      out += byte == 0 ? "\\0" : byte == '\r' ? "\\r" : byte == '\n' ? "\\n" : hex(byte);
      ++at;
    }
  }
  return out;
}

}  // namespace

std::string printable(std::string_view text) { return escaped(text, true); }

std::string printable_line(std::string_view text) { return escaped(text, false); }

bool contains(std::string_view text, std::string_view needle) {
  return text.find(needle) != std::string_view::npos;
}

std::string path_env_value(const std::filesystem::path& path) { return platform::utf8_text(path); }

std::string path_text(const std::filesystem::path& path) {
  // On POSIX u8string() hands back the native bytes unchanged; on Windows it
  // converts from UTF-16, which can only fail on unpaired surrogates.
  try {
    const std::u8string utf8 = path.u8string();
    return lossy_text(std::string_view(reinterpret_cast<const char*>(utf8.data()), utf8.size()));
  } catch (const std::exception&) {
    return std::string(kReplacement);
  }
}

std::string describe_error(const std::error_code& error, const std::filesystem::path& path) {
  return error.message() + " (" + path_text(path) + ")";
}

}  // namespace suite
