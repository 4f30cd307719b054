// Text operations on captured bytes and on paths shown in messages.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/utf8_path.h"

namespace suite {

// Decodes UTF-8; every invalid sequence (its longest prefix that could have
// started a valid character, or a single bad byte) becomes one U+FFFD.
// Never fails.
std::string lossy_text(std::string_view bytes);

// `text` as it may reach a terminal: what a tool printed, or named (a file,
// a command line), must not drive the terminal the report is read on
// (clear it, set its title, write to the clipboard) or forge a line of the
// report. Every control character is written as an escape: "\\0", "\\r",
// "\\x1b", "\\x7f", a C1 control as "\\u009b", and a byte that is no part
// of valid UTF-8 as "\\xff". Line feed and tab stay as they are, so a
// stream keeps its lines; everything else, backslashes included, is left
// unchanged.
std::string printable(std::string_view text);

// printable() for what must stay on one line (a path, a command line, an
// argument): a line feed is written "\\n" too.
std::string printable_line(std::string_view text);

// Plain, case-sensitive substring test: no patterns, no normalisation.
bool contains(std::string_view text, std::string_view needle);

// Where text cut near `at` splits no UTF-8 character: `at` moved toward the
// start or the end of `text` past the continuation bytes it falls on, at
// most three (the most a valid character has), so an invalid run of them
// moves it no further. An `at` at the end of `text` stays.
enum class CutToward { kStart, kEnd };
std::size_t utf8_cut(std::string_view text, std::size_t at, CutToward toward);

// How much of one captured stream a failure message shows whole. A longer
// stream shows its first and last kShownStreamLimit / 2 bytes with one line
// between them that says how many bytes are left out, so a tool that floods
// its output still leaves a failure report a person can read.
inline constexpr std::size_t kShownStreamLimit = std::size_t{16} << 10;

// `text` as a failure message shows it: whole up to kShownStreamLimit bytes,
// otherwise head, "\n[... N bytes not shown ...]\n", tail. When the part
// left out holds a capture's cut note, the line says it too:
// "[... N bytes not shown; capture cut: X of M bytes not kept ...]". The cuts never
// split a UTF-8 sequence, so a shown valid text stays valid. Control
// characters come out escaped (printable). Only the message is shortened
// and escaped; the captured bytes are never touched.
std::string shown_stream(std::string_view text, std::size_t limit = kShownStreamLimit);

// The path as the environment of a child carries it: the native bytes on
// POSIX, UTF-8 on Windows (where the process layer converts back to UTF-16).
std::string path_env_value(const std::filesystem::path& path);

// `utf8` as a path (the platform library's): every path the suite makes from
// text (compiled in, from its variables, from a record) goes through here.
using platform::path_from_utf8;

// The path's text for messages and for files the suite writes, decoded like
// lossy_text.
std::string path_text(const std::filesystem::path& path);

// "<error message> (<path>)", the description appended to a failed step.
std::string describe_error(const std::error_code& error, const std::filesystem::path& path);

}  // namespace suite
