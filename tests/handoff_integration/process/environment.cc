/*
 * Looks for a NUL in a run's arguments, then in its overrides, and returns a sentence about the
 * first one found, or an empty string.
 */
#include "process/environment.h"

#include <cstddef>

namespace suite {

std::string nul_in_run_text(const std::vector<std::string>& args,
                            const std::vector<std::pair<std::string, std::string>>& overrides) {
  const auto said = [](const std::string& what, std::size_t at) {
    return what + " holds a NUL byte at offset " + std::to_string(at) +
           "; nothing after it could reach the program";
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    // std::string::find searches the full stored length, so it sees bytes past a NUL that c_str()
    // readers would miss.
    if (const std::size_t at = args[i].find('\0'); at != std::string::npos) {
      return said("argument " + std::to_string(i + 1), at);
    }
  }
  for (const auto& [name, value] : overrides) {
    // The name goes first, because the message about the value prints it.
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
