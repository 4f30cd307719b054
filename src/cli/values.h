// Checks and conversions of command-line word values.
//
// Numbers are decimal only: the words come from scripts and other releases
// of the tool, where "010" meaning eight or "0x10" meaning sixteen would be
// a silent surprise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace cli {

inline constexpr std::uint64_t kU32Max = 0xFFFFFFFFu;
inline constexpr std::uint64_t kU64Max = ~std::uint64_t{0};

// A decimal number from 0 to `max`, with an optional leading '+'. Anything
// else (sign '-', spaces, other bases, an empty word, a value past `max`)
// gives nothing.
std::optional<std::uint64_t> parse_decimal(std::string_view word, std::uint64_t max);

// Well-formed UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool is_valid_utf8(std::string_view text);

// Decodes the code point at `text[pos]` and advances `pos` past it. Returns
// nothing, and advances by one byte, when no well-formed sequence starts there.
std::optional<char32_t> decode_utf8(std::string_view text, std::size_t& pos);

}  // namespace cli
