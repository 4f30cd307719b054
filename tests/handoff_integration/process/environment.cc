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

std::string nul_in_run_text(const std::vector<std::string>& args,
                            const std::vector<std::pair<std::string, std::string>>& overrides) {
  const auto said = [](const std::string& what, std::size_t at) {
    return what + " holds a NUL byte at offset " + std::to_string(at) +
           "; nothing after it could reach the program";
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (const std::size_t at = args[i].find('\0'); at != std::string::npos) {
      return said("argument " + std::to_string(i + 1), at);
    }
  }
  for (const auto& [name, value] : overrides) {
    if (const std::size_t at = name.find('\0'); at != std::string::npos) {
      return said("the name of an environment variable", at);
    }
    if (const std::size_t at = value.find('\0'); at != std::string::npos) {
      return said("environment variable " + name, at);
    }
  }
  return {};
}

}  // namespace suite
