// A number a program under test writes out as "<key><number>".
#pragma once

#include <cstdlib>
#include <string>
#include <string_view>

namespace test_support {

// The number after the first `key` in `text`, or -1 when `key` is not there.
inline long value_after(std::string_view text, std::string_view key) {
  const std::size_t at = text.find(key);
  if (at == std::string_view::npos) return -1;
  const std::string rest(text.substr(at + key.size()));
  return std::strtol(rest.c_str(), nullptr, 10);
}

}  // namespace test_support
