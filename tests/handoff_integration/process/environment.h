// Building a child's environment: the parent's entries with the run's
// overrides applied on top. Pure, so both platform layers share it and it
// can be tested without starting anything.
#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace suite {

// POSIX compares variable names byte for byte; Windows ignores ASCII case.
enum class EnvNameMatch { kExact, kIgnoreAsciiCase };

// The name part of a "NAME=value" entry. Windows keeps per-drive entries
// such as "=C:=C:\dir" whose name starts with '=', so the separator is the
// first '=' after the first character.
template <class Char>
std::basic_string_view<Char> env_entry_name(std::basic_string_view<Char> entry) {
  const std::size_t eq = entry.size() > 1 ? entry.find(Char('='), 1) : entry.npos;
  return eq == entry.npos ? entry : entry.substr(0, eq);
}
inline std::string_view env_entry_name(std::string_view entry) {
  return env_entry_name<char>(entry);
}

// Returns `inherited` ("NAME=value" entries, in order) with each override
// applied in turn: an override replaces the entry with its name in place
// (dropping any further duplicates of it) or is appended. A later override
// of the same name therefore replaces an earlier one, and the result holds
// every name at most once if the overrides touched it. For UTF-8 and, on
// Windows, UTF-16 entries: there the inherited entries are merged as the
// system gave them, never converted, so that text that is not valid UTF-16
// (a lone surrogate) reaches the child unchanged.
template <class Char>
std::vector<std::basic_string<Char>> merge_environment(
    std::vector<std::basic_string<Char>> inherited,
    const std::vector<std::pair<std::basic_string<Char>, std::basic_string<Char>>>& overrides,
    EnvNameMatch match) {
  using View = std::basic_string_view<Char>;
  const auto lower = [](Char c) { return (c >= 'A' && c <= 'Z') ? Char(c - 'A' + 'a') : c; };
  const auto same_name = [&](View a, View b) {
    if (match == EnvNameMatch::kExact) return a == b;
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](Char x, Char y) { return lower(x) == lower(y); });
  };
  for (const auto& override_entry : overrides) {
    // A plain reference, not a structured binding: lambdas may capture it.
    const std::basic_string<Char>& name = override_entry.first;
    std::basic_string<Char> entry = name + Char('=') + override_entry.second;
    auto matches = [&](const std::basic_string<Char>& e) {
      return same_name(env_entry_name<Char>(e), name);
    };
    auto first = std::find_if(inherited.begin(), inherited.end(), matches);
    if (first == inherited.end()) {
      inherited.push_back(std::move(entry));
      continue;
    }
    *first = std::move(entry);
    inherited.erase(std::remove_if(std::next(first), inherited.end(), matches), inherited.end());
  }
  return inherited;
}
inline std::vector<std::string> merge_environment(
    std::vector<std::string> inherited,
    const std::vector<std::pair<std::string, std::string>>& overrides, EnvNameMatch match) {
  return merge_environment<char>(std::move(inherited), overrides, match);
}

// Empty, or why a run cannot carry its arguments and environment values
// unchanged: a NUL ends a C string and a Windows command line alike, so all
// after it would be dropped without a word. Names the argument (counted from
// 1, after the program) or the variable, and where the NUL sits.
std::string nul_in_run_text(const std::vector<std::string>& args,
                            const std::vector<std::pair<std::string, std::string>>& overrides);

}  // namespace suite
