#include "process/environment.h"

#include <algorithm>
#include <cstddef>

namespace suite {
namespace {

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_name(std::string_view a, std::string_view b, EnvNameMatch match) {
  if (match == EnvNameMatch::kExact) return a == b;
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return ascii_lower(x) == ascii_lower(y);
         });
}

}  // namespace

std::string_view env_entry_name(std::string_view entry) {
  const std::size_t eq = entry.size() > 1 ? entry.find('=', 1) : std::string_view::npos;
  return eq == std::string_view::npos ? entry : entry.substr(0, eq);
}

std::vector<std::string> merge_environment(
    std::vector<std::string> inherited,
    const std::vector<std::pair<std::string, std::string>>& overrides, EnvNameMatch match) {
  for (const auto& override_entry : overrides) {
    // A plain reference, not a structured binding: lambdas may capture it.
    const std::string& name = override_entry.first;
    std::string entry = name + "=" + override_entry.second;
    auto matches = [&](const std::string& e) { return same_name(env_entry_name(e), name, match); };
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

}  // namespace suite
