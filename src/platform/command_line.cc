/*
 * Quotes each word in one pass, holding backslashes back as a count until the next character shows
 * whether they must be doubled.
 */
#include "platform/command_line.h"

namespace platform {

void append_quoted_argument(std::wstring& line, std::wstring_view arg) {
  // An empty word needs quotes too, or it would vanish from the line.
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring_view::npos) {
    line += arg;
    return;
  }
  line += L'"';
  // For a\"b the count is 1 at the quote, so 1 * 2 + 1 = 3 backslashes are written before it.
  std::size_t backslashes = 0;
  for (const wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are literal unless a quote follows them.
    line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  // The closing quote follows them too.
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

std::wstring quoted_command_line(const std::vector<std::wstring>& words) {
  std::wstring line;
  for (const std::wstring& word : words) {
    if (!line.empty()) line += L' ';
    append_quoted_argument(line, word);
  }
  return line;
}

}  // namespace platform
