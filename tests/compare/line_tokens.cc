#include "line_tokens.h"

#include <cctype>

namespace compare {
namespace {

enum class Class { kWord, kSpace, kOther };

Class class_of(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (std::isalnum(u) != 0 || c == '_' || u >= 0x80) {
    return Class::kWord;  // bytes of a UTF-8 character stay in their word
  }
  return std::isspace(u) != 0 ? Class::kSpace : Class::kOther;
}

}  // namespace

std::vector<std::string> split_tokens(std::string_view line) {
  std::vector<std::string> tokens;
  for (std::size_t start = 0; start < line.size();) {
    const Class c = class_of(line[start]);
    std::size_t end = start + 1;
    if (c != Class::kOther) {
      while (end < line.size() && class_of(line[end]) == c) {
        ++end;
      }
    }
    tokens.emplace_back(line.substr(start, end - start));
    start = end;
  }
  return tokens;
}

TokenMask literal_mask(std::string_view line) {
  TokenMask mask;
  mask.tokens = split_tokens(line);
  mask.varies.assign(mask.tokens.size(), false);
  // A line with no tokens at all (an empty line) must not read as "whole".
  if (mask.tokens.empty()) {
    mask.tokens.emplace_back();
    mask.varies.push_back(false);
  }
  return mask;
}

TokenMask widen(TokenMask mask, std::string_view sample) {
  if (mask.whole()) {
    return mask;
  }
  const TokenMask other = literal_mask(sample);
  if (other.tokens.size() != mask.tokens.size()) {
    return {};
  }
  bool all_vary = true;
  for (std::size_t i = 0; i < mask.tokens.size(); ++i) {
    if (mask.tokens[i] != other.tokens[i]) {
      mask.varies[i] = true;
    }
    all_vary = all_vary && mask.varies[i];
  }
  // Nothing left to compare: the line pairs as a wildcard, not with any
  // line of as many tokens.
  return all_vary ? TokenMask{} : mask;
}

bool agree(const TokenMask& a, const TokenMask& b) {
  if (a.whole() || b.whole() || a.tokens.size() != b.tokens.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.tokens.size(); ++i) {
    if (!a.varies[i] && !b.varies[i] && a.tokens[i] != b.tokens[i]) {
      return false;
    }
  }
  return true;
}

}  // namespace compare
