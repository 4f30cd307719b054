// kelo_compare against real records: the stand-in, builds of it with one
// change each (variants.tsv), the catalogue's never_forwards mutant and a
// suite killed part-way. Recording.RecordsEveryBuild writes the records
// (the CTest fixture compare.record); the CompareScenarios tests read them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "record_set.h"
#include "suite_runs.h"

namespace compare::scenarios {
namespace {

namespace fs = std::filesystem;

constexpr int kRunsPerBuild = 3;
// How much longer whoami_slow's whoami takes (variants.tsv), less what
// load could take off it.
constexpr double kSleptMs = 900;

const fs::path kRecords = RECORDS_DIR;

struct Build {
  const char* name;
  const char* suite;
  int suite_exit;  // every case passes, or (never_forwards) one fails
};

constexpr Build kBuilds[] = {
    {"stand_in", STAND_IN_SUITE, 0},
    {"list_extra_stderr", LIST_EXTRA_STDERR_SUITE, 0},
    {"info_extra_member", INFO_EXTRA_MEMBER_SUITE, 0},
    {"whoami_slow", WHOAMI_SLOW_SUITE, 0},
    {"dup_reworded", DUP_REWORDED_SUITE, 0},
    {"start_pid", START_PID_SUITE, 0},
    {"list_leaves_helper", LIST_LEAVES_HELPER_SUITE, 0},
    {"never_forwards", NEVER_FORWARDS_SUITE, 1},
};

std::vector<fs::path> side(const std::string& build) {
  std::vector<fs::path> dirs;
  for (int k = 1; k <= kRunsPerBuild; ++k) {
    dirs.push_back(kRecords / build / std::to_string(k));
  }
  return dirs;
}

// The runs of the stand-in's first record whose arguments satisfy `pick`.
std::set<std::pair<std::string, std::size_t>> stand_in_runs(
    const std::function<bool(const nlohmann::ordered_json& args)>& pick) {
  std::set<std::pair<std::string, std::size_t>> found;
  for (const auto& [name, record] : read_record_set(side("stand_in").front()).cases) {
    for (std::size_t i = 0; i < record.runs.size(); ++i) {
      if (pick(record.runs[i]["args"])) {
        found.insert({name, i + 1});
      }
    }
  }
  return found;
}

// The lines of a stream's text.
std::vector<std::string> read_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

// Lines of a run's body that name what moved (not a diff's lines).
std::vector<std::string> subjects(const std::vector<std::string>& body) {
  std::vector<std::string> found;
  for (const std::string& line : body) {
    if (line.rfind("  ", 0) != 0) {
      found.push_back(line);
    }
  }
  return found;
}

// A diff's added and removed lines.
std::vector<std::string> changed_lines(const std::vector<std::string>& body) {
  std::vector<std::string> found;
  for (const std::string& line : body) {
    if (line.rfind("  +", 0) == 0 || line.rfind("  -", 0) == 0) {
      found.push_back(line);
    }
  }
  return found;
}

TEST(Recording, RecordsEveryBuild) {
  fs::remove_all(kRecords);
  fs::create_directories(kRecords / "tmp");
  // The killed suite starts with the case whose first run ends at once and
  // whose second waits two seconds for its pulse; killed 1.5 s after its
  // start, it has written the first run's line and not the second's.
  std::vector<SuiteRun> runs = {
      {STAND_IN_SUITE,
       kRecords / "killed",
       {"--gtest_filter=handoff_integration.handoff_child_env_bypasses_duplicate_guard:"
        "handoff_integration.nested_psyche_layout:handoff_integration.trampoline_*"},
       std::chrono::milliseconds(1500)}};
  // One run of each build in turn, so that load falls on all builds alike.
  for (const char* k : {"1", "2", "3"}) {
    for (const Build& build : kBuilds) {
      runs.push_back({build.suite, kRecords / build.name / k, {}, {}});
    }
  }
  const auto outcomes = record_suites(runs, kRecords / "tmp", std::chrono::milliseconds(400));
  const auto* killed = std::get_if<suite::ToolRun>(&outcomes[0]);
  ASSERT_TRUE(killed != nullptr && killed->timed_out) << describe(outcomes[0]);
  for (std::size_t i = 1; i < runs.size(); ++i) {
    const Build& build = kBuilds[(i - 1) % std::size(kBuilds)];
    const auto* run = std::get_if<suite::ToolRun>(&outcomes[i]);
    ASSERT_TRUE(run != nullptr && !run->timed_out && run->exit_code == build.suite_exit)
        << build.name << ": " << describe(outcomes[i]);
  }
}

TEST(CompareScenarios, RecordsNameNoPathOfThisMachine) {
  const std::string tmp = (kRecords / "tmp").string();
  const std::string tool_dir = fs::path(STAND_IN_TOOL).parent_path().string();
  std::size_t files = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(side("stand_in").front())) {
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    const std::string content = text.str();
    ++files;
    EXPECT_EQ(content.find(tmp), std::string::npos) << entry.path();
    EXPECT_EQ(content.find(tool_dir), std::string::npos) << entry.path();
    EXPECT_NE(content.find(R"("outcome":)"), std::string::npos) << entry.path();
    // Every line says which suite wrote it.
    std::istringstream lines(content);
    for (std::string line; std::getline(lines, line);) {
      EXPECT_EQ(nlohmann::json::parse(line).value("suite", ""), SUITE_VERSION) << entry.path();
    }
  }
  EXPECT_EQ(files, 20u);
}

TEST(CompareScenarios, AnExtraLineOnStderrIsNamedForExactlyTheRunsOfList) {
  const suite::ToolRun r = run_compare(side("stand_in"), side("list_extra_stderr"));
  ASSERT_EQ(r.exit_code, 1) << r.stdout_bytes << r.stderr_bytes;
  const Report report = read_report(r.stdout_bytes);
  EXPECT_EQ(report.cases(), split_names(LIST_EXTRA_STDERR_CASES)) << r.stdout_bytes;
  EXPECT_EQ(report.runs(), stand_in_runs([](const auto& args) { return args[0] == "list"; }))
      << r.stdout_bytes;
  for (const auto& [name, runs] : report.lines) {
    for (const auto& [run, body] : runs) {
      EXPECT_EQ(subjects(body), std::vector<std::string>{"stderr:"}) << name << " run " << run;
      EXPECT_EQ(changed_lines(body), std::vector<std::string>{"  +list: 0 online"})
          << name << " run " << run;
    }
  }
}

// A helper that list leaves running is in the run's record, by its command
// line, and the comparison names it for exactly the runs of list.
TEST(CompareScenarios, AHelperLeftRunningIsRecordedAndNamedForExactlyTheRunsOfList) {
  const auto list = [](const auto& args) { return args[0] == "list"; };
  for (const fs::path& record : side("list_leaves_helper")) {
    for (const auto& [name, case_record] : read_record_set(record).cases) {
      for (const nlohmann::ordered_json& run : case_record.runs) {
        const nlohmann::ordered_json expected = list(run["args"])
                                                    ? nlohmann::ordered_json({"{tool} list"})
                                                    : nlohmann::ordered_json::array();
        EXPECT_EQ(run["left_running"], expected) << record << " " << name << " " << run["args"];
      }
    }
  }
  for (const auto& [name, record] : read_record_set(side("stand_in").front()).cases) {
    for (const nlohmann::ordered_json& run : record.runs) {
      EXPECT_EQ(run["left_running"], nlohmann::ordered_json::array()) << name << run["args"];
    }
  }
  const suite::ToolRun r = run_compare(side("stand_in"), side("list_leaves_helper"));
  ASSERT_EQ(r.exit_code, 1) << r.stdout_bytes << r.stderr_bytes;
  const Report report = read_report(r.stdout_bytes);
  EXPECT_EQ(report.cases(), split_names(LIST_LEAVES_HELPER_CASES)) << r.stdout_bytes;
  EXPECT_EQ(report.runs(), stand_in_runs(list)) << r.stdout_bytes;
  for (const auto& [name, runs] : report.lines) {
    for (const auto& [run, body] : runs) {
      EXPECT_EQ(body, std::vector<std::string>{"+ left running: {tool} list (1 process)"})
          << name << " run " << run << "\n"
          << r.stdout_bytes;
    }
  }
}

TEST(CompareScenarios, AnExtraMemberInInfoJsonNamesTheFileAndTheMember) {
  const suite::ToolRun r = run_compare(side("stand_in"), side("info_extra_member"));
  ASSERT_EQ(r.exit_code, 1) << r.stdout_bytes << r.stderr_bytes;
  const Report report = read_report(r.stdout_bytes);
  EXPECT_EQ(report.cases(), split_names(INFO_EXTRA_MEMBER_CASES)) << r.stdout_bytes;
  for (const auto& [name, runs] : report.lines) {
    for (const auto& [run, body] : runs) {
      EXPECT_FALSE(body.empty());
      for (const std::string& line : body) {
        EXPECT_TRUE(line.starts_with("+ {home}/.zib/keloery/") &&
                    line.ends_with(R"(/info.json: json /build added: "variant")"))
            << name << " run " << run << ": " << line;
      }
    }
  }
}

// The stand-in's stderr lines that a build rewords, and its stdout lines
// that a build replaces, whatever pid they hold: the comparison names
// exactly those runs and exactly those lines, however the pid varies.
struct Reworded {
  const char* build;
  const char* cases;
  const char* stream;
  std::string old_pattern;  // what the stand-in's lines look like
  std::string new_pattern;
};

TEST(CompareScenarios, ALineRewordedAroundAPidIsNamedWithExactlyThatChange) {
  const Reworded rows[] = {
      {"dup_reworded", DUP_REWORDED_CASES, "stderr",
       R"(  -DUPLICATE:[a-z0-9_-]+ is held by pid [0-9]+   \(varies\))",
       R"(  \+DUPLICATE:[a-z0-9_-]+ is already held by a running listener, pid [0-9]+   \(varies\))"},
      {"start_pid", START_PID_CASES, "stdout",
       R"(  -started [a-z0-9_-]+ \(perches only: this build runs no agent process\))",
       R"(  \+pid=[0-9]+   \(varies\))"},
  };
  for (const Reworded& row : rows) {
    const suite::ToolRun r = run_compare(side("stand_in"), side(row.build));
    ASSERT_EQ(r.exit_code, 1) << row.build << "\n" << r.stdout_bytes << r.stderr_bytes;
    const Report report = read_report(r.stdout_bytes);
    EXPECT_EQ(report.cases(), split_names(row.cases)) << row.build << "\n" << r.stdout_bytes;
    const std::regex old_line(row.old_pattern);
    const std::regex new_line(row.new_pattern);
    // The stand-in's runs that print such a line.
    const auto prints = [&](const std::string& stream_text) {
      return std::ranges::any_of(read_lines(stream_text), [&](const std::string& line) {
        return std::regex_match("  -" + line, old_line) ||
               std::regex_match("  -" + line + "   (varies)", old_line);
      });
    };
    std::set<std::pair<std::string, std::size_t>> expected_runs;
    for (const auto& [name, record] : read_record_set(side("stand_in").front()).cases) {
      for (std::size_t i = 0; i < record.runs.size(); ++i) {
        if (prints(record.runs[i][row.stream]["text"].get<std::string>())) {
          expected_runs.insert({name, i + 1});
        }
      }
    }
    EXPECT_FALSE(expected_runs.empty()) << row.build;
    EXPECT_EQ(report.runs(), expected_runs) << row.build << "\n" << r.stdout_bytes;
    for (const auto& [name, runs] : report.lines) {
      for (const auto& [run, body] : runs) {
        EXPECT_EQ(subjects(body), std::vector<std::string>{std::string(row.stream) + ":"})
            << row.build << " " << name << " run " << run << "\n"
            << r.stdout_bytes;
        const std::vector<std::string> changed = changed_lines(body);
        ASSERT_EQ(changed.size(), 2u) << row.build << " " << name << " run " << run;
        EXPECT_TRUE(std::regex_match(changed[0], old_line)) << changed[0];
        EXPECT_TRUE(std::regex_match(changed[1], new_line)) << changed[1];
      }
    }
  }
}

TEST(CompareScenarios, AFailingCaseIsNamedWithItsOutcome) {
  const suite::ToolRun r = run_compare(side("stand_in"), side("never_forwards"));
  ASSERT_EQ(r.exit_code, 1) << r.stdout_bytes << r.stderr_bytes;
  const Report report = read_report(r.stdout_bytes);
  EXPECT_EQ(report.cases(), split_names(NEVER_FORWARDS_CASES)) << r.stdout_bytes;
  for (const std::string& name : split_names(NEVER_FORWARDS_CASES)) {
    const auto& body = report.lines.at(name).at(0);
    EXPECT_NE(std::ranges::find(body, "outcome: passed -> failed"), body.end()) << r.stdout_bytes;
  }
}

// The build sleeps a second in whoami: its runs are that much slower, and
// no other run is. A run that load slowed on one side is reported too, by
// tens of milliseconds, and is not the build's change.
TEST(CompareScenarios, ASlowerWhoamiIsReportedForItsRunsAndNowhereElse) {
  const suite::ToolRun r = run_compare(side("stand_in"), side("whoami_slow"));
  ASSERT_EQ(r.exit_code, 1) << r.stdout_bytes << r.stderr_bytes;
  const Report report = read_report(r.stdout_bytes);
  EXPECT_TRUE(report.lines.empty()) << r.stdout_bytes;
  std::set<std::pair<std::string, std::size_t>> slower;
  std::set<std::string> cases;
  for (const auto& [name, runs] : report.durations) {
    for (const auto& [run, move] : runs) {
      if (move.new_ms - move.old_ms >= kSleptMs) {
        slower.insert({name, run});
        cases.insert(name);
      }
    }
  }
  const auto whoami = [](const auto& args) {
    return std::ranges::find(args, "whoami") != args.end();
  };
  EXPECT_EQ(slower, stand_in_runs(whoami)) << r.stdout_bytes;
  EXPECT_EQ(cases, split_names(WHOAMI_SLOW_CASES)) << r.stdout_bytes;
}

// A recording under load: every record of the new side has one run of
// another command slowed by far more than the noise of its old side. The
// findings of the build's change stay exactly those of its lines, and the
// slowed run is a duration finding only.
TEST(CompareScenarios, ARunThatLoadSlowedLeavesTheLineFindingsAlone) {
  const fs::path loaded = kRecords / "loaded";
  fs::remove_all(loaded);
  const std::string slowed_case = "trampoline_guard_breaks_infinite_loop";
  std::vector<fs::path> new_side;
  for (const fs::path& record : side("list_extra_stderr")) {
    const fs::path copy = loaded / record.filename();
    fs::create_directories(copy);
    fs::copy(record, copy, fs::copy_options::recursive);
    std::ifstream in(copy / (slowed_case + ".jsonl"));
    std::string text;
    for (std::string line; std::getline(in, line);) {
      nlohmann::ordered_json json = nlohmann::ordered_json::parse(line);
      if (json.contains("duration_ms")) {
        json["duration_ms"] = json["duration_ms"].get<double>() * 10 + 200;
      }
      text += json.dump() + "\n";
    }
    in.close();
    std::ofstream(copy / (slowed_case + ".jsonl"), std::ios::trunc) << text;
    new_side.push_back(copy);
  }
  const suite::ToolRun r = run_compare(side("stand_in"), new_side);
  ASSERT_EQ(r.exit_code, 1) << r.stdout_bytes << r.stderr_bytes;
  const Report report = read_report(r.stdout_bytes);
  ASSERT_EQ(report.durations.count(slowed_case), 1u) << r.stdout_bytes;
  EXPECT_EQ(report.cases(), split_names(LIST_EXTRA_STDERR_CASES)) << r.stdout_bytes;
  EXPECT_EQ(report.runs(), stand_in_runs([](const auto& args) { return args[0] == "list"; }))
      << r.stdout_bytes;
  fs::remove_all(loaded);
}

TEST(CompareScenarios, ARecordOfAKilledSuiteReadsWithItsMissingRunsNamed) {
  const fs::path killed = kRecords / "killed";
  // One record on the new side: asked for, since it is all a killed suite
  // leaves.
  const suite::ToolRun r = run_compare(side("stand_in"), {killed}, {"--allow-one-record"});
  ASSERT_EQ(r.exit_code, 1) << r.stdout_bytes << r.stderr_bytes;
  const Report report = read_report(r.stdout_bytes);
  EXPECT_EQ(report.cases().size(), 20u) << r.stdout_bytes;
  const std::string stopped = "missing: new record " + killed.string() +
                              " stopped after run 1: run 2 and the outcome missing";
  const std::string unrecorded = "missing: not recorded in new record " + killed.string();
  for (const auto& [name, runs] : report.lines) {
    // Nothing but what is missing: run 1 of the stopped case compared clean.
    ASSERT_EQ(runs.size(), 1u) << name << "\n" << r.stdout_bytes;
    const std::string expected =
        name == "handoff_child_env_bypasses_duplicate_guard" ? stopped : unrecorded;
    EXPECT_EQ(runs.at(0), std::vector<std::string>{expected}) << name;
  }
}

}  // namespace
}  // namespace compare::scenarios
