#include "checks.h"

#include <stdexcept>

namespace verdict {

// Empty parts are kept: "a||b" gives three parts, and an empty text gives one. For the last part
// `end` is npos, and substr cuts the huge count down to what is left.
std::vector<std::string> split(std::string_view text, char sep) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(sep, start);
    parts.emplace_back(text.substr(start, end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

std::vector<TableLine> read_table(std::istream& in) {
  std::vector<TableLine> lines;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (line.empty() || line[0] == '#') continue;
    lines.push_back({number, split(line, '\t')});
  }
  return lines;
}

std::vector<Check> read_checks(std::istream& in) {
  std::vector<Check> checks;
  for (const auto& [number, fields] : read_table(in)) {
    if (fields.size() != 3 || fields[0].empty() || fields[1].empty() || fields[2].empty()) {
      throw std::runtime_error("checks line " + std::to_string(number) +
                               ": expected case<TAB>id<TAB>needles");
    }
    checks.push_back({fields[0], fields[1], split(fields[2], '|')});
  }
  return checks;
}

std::optional<std::string> classify(const std::vector<Check>& checks, std::string_view case_name,
                                    std::string_view message) {
  for (const Check& check : checks) {
    if (check.case_name != case_name) continue;
    bool all = true;
    for (const std::string& needle : check.needles) {
      if (message.find(needle) == std::string_view::npos) {
        all = false;
        break;
      }
    }
    if (all) return check.id;
  }
  return std::nullopt;
}

}  // namespace verdict
