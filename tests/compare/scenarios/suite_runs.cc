#include "suite_runs.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <thread>
#include <variant>

#include "options/suite_options.h"

namespace compare::scenarios {

std::vector<suite::RunOutcome> record_suites(const std::vector<SuiteRun>& runs,
                                             const std::filesystem::path& tmp,
                                             std::chrono::milliseconds spacing) {
  // Sized up front, so each thread writes only its own element and the vector never reallocates
  // under them.
  std::vector<suite::RunOutcome> outcomes(runs.size(), suite::StartError{"not run"});
  std::vector<std::thread> threads;
  const auto start = std::chrono::steady_clock::now();
  for (std::size_t i = 0; i < runs.size(); ++i) {
    // The index is captured by value because the loop goes on changing it; the rest is by
    // reference, which holds because all threads are joined before the function returns.
    threads.emplace_back([&, i] {
      // Counts from one common start, so delays in creating threads do not add up. With a spacing
      // of 400 ms, the run at index 3 starts 1200 ms in, whether or not earlier ones have ended.
      std::this_thread::sleep_until(start + spacing * static_cast<int>(i));
      suite::ProcessRequest request;
      request.program = runs[i].suite;
      request.args = runs[i].args;
      request.env_overrides = {{suite::kRecordVariable, runs[i].record_dir.string()},
                               {"TMPDIR", tmp.string()}};
      request.time_limit = runs[i].kill_after.value_or(std::chrono::minutes(2));
      outcomes[i] = suite::run_process(request);
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  return outcomes;
}

std::string describe(const suite::RunOutcome& outcome) {
  if (const auto* error = std::get_if<suite::StartError>(&outcome)) {
    return "did not start: " + error->description;
  }
  const suite::ToolRun& run = std::get<suite::ToolRun>(outcome);
  return suite::exit_report(run.exit_code).text + (run.timed_out ? " (killed at its limit)" : "") +
         "\n" + run.stdout_bytes + run.stderr_bytes;
}

suite::ToolRun run_compare(const std::vector<std::filesystem::path>& old_dirs,
                           const std::vector<std::filesystem::path>& new_dirs,
                           const std::vector<std::string>& flags) {
  suite::ProcessRequest request;
  request.program = KELO_COMPARE;
  request.args = flags;
  for (const auto& dir : old_dirs) {
    request.args.push_back(dir.string());
  }
  // Separates the old record folders from the new ones.
  request.args.emplace_back("--");
  for (const auto& dir : new_dirs) {
    request.args.push_back(dir.string());
  }
  request.time_limit = std::chrono::seconds(60);
  suite::RunOutcome outcome = suite::run_process(request);
  if (auto* run = std::get_if<suite::ToolRun>(&outcome)) {
    return std::move(*run);
  }
  suite::ToolRun failed;
  // A tool that did not start comes back as exit code -1, which matches neither the 0 nor the 1
  // the tests expect, with the reason in place of its error output.
  failed.exit_code = -1;
  failed.stderr_bytes = std::get<suite::StartError>(outcome).description;
  return failed;
}

std::set<std::pair<std::string, std::size_t>> Report::runs() const {
  std::set<std::pair<std::string, std::size_t>> found;
  for (const auto& [name, runs] : lines) {
    for (const auto& [run, body] : runs) {
      found.insert({name, run});
    }
  }
  return found;
}

std::set<std::string> Report::cases() const {
  std::set<std::string> found;
  for (const auto& [name, runs] : lines) {
    found.insert(name);
  }
  return found;
}

Report read_report(const std::string& text) {
  Report report;
  std::istringstream in(text);
  std::string line;
  std::string name;
  std::size_t run = 0;
  while (std::getline(in, line)) {
    if (line == "nothing moved") {
      report.nothing_moved = true;
    }
    if (line.rfind("case ", 0) == 0) {
      name = line.substr(5);
      run = 0;
    } else if (line.rfind("  run ", 0) == 0) {
      run = std::stoul(line.substr(6));
    } else if (!name.empty() && line.rfind("  ", 0) == 0) {
      // Without the indentation of the case (2) or of a run (4); a diff's
      // lines keep theirs, and their mark.
      std::string body = line.substr(std::min<std::size_t>(line.size(), run == 0 ? 2 : 4));
      DurationMove move;
      if (run != 0 && std::sscanf(body.c_str(), "duration: median %lf ms", &move.old_ms) == 1 &&
          body.find("-> median ") != std::string::npos &&
          std::sscanf(body.c_str() + body.find("-> median "), "-> median %lf ms", &move.new_ms) ==
              1) {
        report.durations[name][run] = move;
        continue;
      }
      report.lines[name][run].push_back(std::move(body));
    } else if (line.empty() || line.front() != ' ') {
      name.clear();
    }
  }
  return report;
}

// Splits at commas and drops empty pieces, so "a,,b" gives a and b; a repeated name counts once.
std::set<std::string> split_names(const std::string& list) {
  std::set<std::string> names;
  std::istringstream in(list);
  for (std::string name; std::getline(in, name, ',');) {
    if (!name.empty()) {
      names.insert(name);
    }
  }
  return names;
}

}  // namespace compare::scenarios
