#include "hostile_rows.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <stdexcept>

namespace verdict {
namespace {

constexpr const char* kRunLimitVariable = "KELO_SUITE_RUN_LIMIT";

std::string case_of(const std::string& item) { return item.substr(0, item.find(':')); }

// The cases `checks` names, each once, in the order they first appear.
std::vector<std::string> case_names(const std::vector<Check>& checks) {
  std::vector<std::string> names;
  for (const Check& check : checks) {
    if (std::find(names.begin(), names.end(), check.case_name) == names.end()) {
      names.push_back(check.case_name);
    }
  }
  return names;
}

// The named sets of the file so far, "scenario" among them.
using Sets = std::map<std::string, std::vector<std::string>>;

// The cases `text` names, sets written out; throws a bare reason.
std::vector<std::string> expand(const std::string& text, const Sets& sets) {
  std::vector<std::string> cases;
  if (text == "-") return cases;
  for (const std::string& written : split(text, ',')) {
    const bool take_out = written.starts_with('-');
    const std::string item = take_out ? written.substr(1) : written;
    if (item.empty()) throw std::runtime_error("an empty item in '" + text + "'");
    const auto set = sets.find(item);
    const std::vector<std::string> named =
        set != sets.end() ? set->second : std::vector<std::string>{item};
    for (const std::string& one : named) {
      const auto same_case = [&](const std::string& c) { return case_of(c) == case_of(one); };
      if (take_out) {
        std::erase_if(cases, same_case);
        continue;
      }
      // A case named again takes its later ending: "scenario,d:timeout".
      const auto earlier = std::find_if(cases.begin(), cases.end(), same_case);
      if (earlier != cases.end()) {
        *earlier = one;
      } else {
        cases.push_back(one);
      }
    }
  }
  return cases;
}

}  // namespace

HostileRow read_hostile_row(std::istream& in, const std::string& mode,
                            const std::vector<std::string>& scenario) {
  Sets sets{{"scenario", scenario}};
  std::map<std::string, int> rows;  // each mode's line
  HostileRow found;
  for (const auto& [number, fields] : read_table(in)) {
    try {
      if (fields[0] == "set") {
        if (fields.size() != 3 || fields[1].empty()) {
          throw std::runtime_error("expected set<TAB>name<TAB>items");
        }
        if (sets.count(fields[1]) != 0) throw std::runtime_error(fields[1] + " is defined twice");
        sets[fields[1]] = expand(fields[2], sets);
        continue;
      }
      if (fields.size() != 5 || fields[0].empty()) {
        throw std::runtime_error("expected mode<TAB>cases<TAB>bound<TAB>jobs<TAB>extra");
      }
      if (const auto [at, fresh] = rows.emplace(fields[0], number); !fresh) {
        throw std::runtime_error("mode " + fields[0] + " has a row on line " +
                                 std::to_string(at->second) + " already");
      }
      HostileRow row{
          fields[0], expand(fields[1], sets), {"--bound", fields[2], "--jobs", fields[3]}};
      if (fields[4] != "-") {
        for (std::string& option : split(fields[4], ' ')) {
          if (!option.empty()) row.options.push_back(std::move(option));
        }
      }
      // Every row's options are checked, not only the one asked for.
      Options check;
      apply_options(check, row.options);
      if (row.mode == mode) found = std::move(row);
    } catch (const std::runtime_error& e) {
      throw std::runtime_error("rows line " + std::to_string(number) + ": " + e.what());
    }
  }
  if (found.mode.empty()) throw std::runtime_error("no row for mode " + mode);
  return found;
}

void apply_hostile_row(Options& options, const std::vector<Check>& checks) {
  if (options.rows.empty()) return;
  std::ifstream in(options.rows);
  if (!in) throw std::runtime_error("cannot read " + options.rows);
  const HostileRow row = read_hostile_row(in, options.row, case_names(checks));
  options.expect_fail = row.expect_fail;
  apply_options(options, row.options);
  options.env.emplace_back(kHostileModeVariable, row.mode);
  if (options.label.empty()) options.label = row.mode;
}

std::string mode_not_seen(const Options& options, const std::filesystem::path& seen) {
  if (options.rows.empty()) return {};
  std::error_code error;
  if (std::filesystem::exists(seen / options.row, error)) return {};
  return "the tool never ran in mode " + options.row + ": " + kHostileModeVariable +
         " did not reach it\n";
}

std::vector<Check> take_ceiling_diagnoses(std::vector<Check>& checks) {
  std::vector<Check> diagnoses;
  std::erase_if(checks, [&](const Check& check) {
    if (check.case_name != kCeilingDiagnosisCase) return false;
    diagnoses.push_back(check);
    return true;
  });
  return diagnoses;
}

void apply_run_limit(Options& options, std::vector<Check>& checks,
                     const std::vector<Check>& diagnoses) {
  if (options.run_limit_s == 0) {
    if (!options.ceiling_diagnosis.empty()) {
      throw std::runtime_error("--ceiling-diagnosis needs --run-limit");
    }
    return;
  }
  const std::string seconds = std::to_string(options.run_limit_s);
  options.env.emplace_back(kRunLimitVariable, seconds);
  std::vector<std::string> needles{"kelo did not exit within " + seconds + " s"};
  if (!options.ceiling_diagnosis.empty()) {
    const auto diagnosis =
        std::find_if(diagnoses.begin(), diagnoses.end(),
                     [&](const Check& check) { return check.id == options.ceiling_diagnosis; });
    if (diagnosis == diagnoses.end()) {
      throw std::runtime_error("no ceiling diagnosis " + options.ceiling_diagnosis +
                               " in the checks");
    }
    needles.insert(needles.end(), diagnosis->needles.begin(), diagnosis->needles.end());
  }
  for (const std::string& name : case_names(checks)) {
    checks.push_back({name, "run_ceiling", needles});
  }
}

}  // namespace verdict
