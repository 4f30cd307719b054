// A line as tokens, so that the part of a line that varies between the
// records of one side (a pid, a timestamp, a random id) can be set aside
// and the rest of the line still compared: "is held by pid 4242" and
// "is already held by a running listener, pid 4250" differ in their words,
// whatever the pid.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace compare {

// Maximal runs of letters, digits and '_' (a word, a number or a hex id is
// one token), maximal runs of white space, and every other byte on its own
// (punctuation). Joined, the tokens give back the line.
std::vector<std::string> split_tokens(std::string_view line);

// The tokens of a line some of whose positions vary between the records of
// one side. Empty `tokens`: the samples do not even split into the same
// number of tokens, or every token varies, so the whole line varies.
struct TokenMask {
  std::vector<std::string> tokens;  // of the first sample
  std::vector<bool> varies;         // per token

  bool whole() const { return tokens.empty(); }
};

// The mask of a line whose samples so far are summed up by `mask` (or, for
// a line that has not varied yet, `mask.tokens` are its tokens and nothing
// varies), with one more sample.
TokenMask widen(TokenMask mask, std::string_view sample);

// A line that has not varied yet.
TokenMask literal_mask(std::string_view line);

// Whether two lines agree wherever neither varies: the same number of
// tokens and the same token at every position that varies on neither side.
// A whole-varying mask agrees with nothing (it cannot be told apart from
// another line).
bool agree(const TokenMask& a, const TokenMask& b);

}  // namespace compare
