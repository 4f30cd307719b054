/*
 * Builds one line from a request: environment assignments first, then the call. Values and the
 * program path are quoted unconditionally, an argument only when powershell_word finds it unfit as
 * a bare word. Both ways of quoting end in single_quoted.
 */
#include "case_end/repro_powershell.h"

#include <utility>
#include <vector>

#include "text/text.h"

namespace suite {
namespace {

bool plain_powershell_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("_./:-").find(c) != std::string_view::npos;
}

// U+2018..U+201B in UTF-8: E2 80 98..9B.
bool typographic_quote_at(std::string_view text, std::size_t i) {
  // The length test keeps a sequence cut off at the end from being read past; the casts matter
  // where char is signed.
  return i + 2 < text.size() && static_cast<unsigned char>(text[i]) == 0xE2 &&
         static_cast<unsigned char>(text[i + 1]) == 0x80 &&
         static_cast<unsigned char>(text[i + 2]) >= 0x98 &&
         static_cast<unsigned char>(text[i + 2]) <= 0x9B;
}

std::string single_quoted(std::string_view text) {
  std::string word = "'";
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\'') {
      word += "''";
    } else if (typographic_quote_at(text, i)) {
      const std::string_view quote = text.substr(i, 3);
      // E2 80 98 is written twice as a whole; i += 2 and the loop's own step then pass its three
      // bytes.
      word.append(quote).append(quote);
      i += 2;
    } else {
      word += text[i];
    }
  }
  return word + "'";
}

}  // namespace

std::string powershell_word(std::string_view text) {
  // An empty argument would vanish unquoted, and a leading dash reads as a parameter or operator;
  // "a-b" stays bare.
  bool plain = !text.empty() && text.front() != '-';
  for (char c : text) plain = plain && plain_powershell_char(c);
  return plain ? std::string(text) : single_quoted(text);
}

std::string powershell_command(const ProcessRequest& request) {
  std::vector<std::pair<std::string, std::string>> overrides;
  for (const auto& [name, value] : request.env_overrides) {
    bool replaced = false;
    for (auto& entry : overrides) {
      if (entry.first == name) {
        entry.second = value;
        replaced = true;
      }
    }
    if (!replaced) overrides.emplace_back(name, value);
  }
  std::string line;
  for (const auto& [name, value] : overrides) {
    line += "$env:" + name + "=" + single_quoted(value) + "; ";
  }
  // Without the & a quoted path is just a string, which PowerShell prints instead of running.
  line += "& " + single_quoted(path_env_value(request.program));
  for (const std::string& arg : request.args) line += ' ' + powershell_word(arg);
  return line;
}

}  // namespace suite
