// The neutral match result that sits between the command-line parser and
// the records.
//
// The parser's own types stop here: a match result names the chosen
// subcommand of each level and holds, per argument id, a typed value. Records
// are filled from it alone, so filling and its errors can be exercised with
// match results built by hand.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace cli {

// text and optional text: std::string; flag: bool; unsigned 64-bit and its
// optional form: std::uint64_t; unsigned 32-bit: std::uint32_t; optional
// path: std::filesystem::path; text list: std::vector<std::string>.
using MatchedValue = std::variant<std::string, bool, std::uint64_t, std::uint32_t,
                                  std::filesystem::path, std::vector<std::string>>;

struct MatchResult {
  // Values of this level's arguments in the order they were set; an absent
  // argument has no entry.
  std::vector<std::pair<std::string, MatchedValue>> values;
  // The chosen subcommand of this level and its own match, or empty/null.
  std::string subcommand_name;
  std::unique_ptr<MatchResult> subcommand;

  void set(std::string id, MatchedValue value) {
    values.emplace_back(std::move(id), std::move(value));
  }
  void set_subcommand(std::string name, MatchResult match) {
    subcommand_name = std::move(name);
    subcommand = std::make_unique<MatchResult>(std::move(match));
  }
  // Moves the value stored under `id` out of the match, or gives nothing.
  std::optional<MatchedValue> take(std::string_view id) {
    for (auto it = values.begin(); it != values.end(); ++it) {
      if (it->first == id) {
        MatchedValue value = std::move(it->second);
        values.erase(it);
        return value;
      }
    }
    return std::nullopt;
  }
};

}  // namespace cli
