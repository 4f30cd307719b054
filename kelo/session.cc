/*
 * Chooses a session id by whether each source is present, not whether it is empty, and otherwise
 * makes one of 37 characters: "kelo-" and 32 random hex digits.
 */
#include "kelo/session.h"

#include <random>

namespace kelo {

std::string session_id_for(const std::optional<std::string>& explicit_id,
                           const std::optional<std::string>& from_env) {
  if (explicit_id) {
    return *explicit_id;
  }
  if (from_env) {
    return *from_env;
  }
  constexpr char kHex[] = "0123456789abcdef";
  std::random_device entropy;
  std::uniform_int_distribution<int> digit(0, 15);
  std::string generated = "kelo-";
  for (int i = 0; i < 32; ++i) {
    generated += kHex[digit(entropy)];
  }
  return generated;
}

}  // namespace kelo
