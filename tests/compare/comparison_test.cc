// What kelo_compare reports for small synthetic record sets: one row per
// behaviour, each a pair of sides and the exact findings expected.
#include "comparison.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "synthetic_records.h"

namespace compare {
namespace {

using testing_records = std::function<testing::RecordSpec(int)>;
using testing::CaseSpec;
using testing::RecordSpec;
using testing::RunSpec;

// The record a row starts from; `i` numbers the records of a side.
RecordSpec base(int /*i*/) { return {{"c", CaseSpec{}}}; }

// The one run of case "c", changed by `change(run, i)`.
testing_records with_run(const std::function<void(RunSpec&, int)>& change) {
  // The lambda copies `change`, because the returned function is called after with_run has
  // returned and a reference to the parameter would then dangle.
  return [change](int i) {
    // A fresh base per call keeps the records of a side independent: a push_back made for record 1
    // does not carry over into record 2.
    RecordSpec spec = base(i);
    // Index 0 is the run the findings call "run 1". This needs the default CaseSpec to come with
    // one run already in it.
    change(spec["c"].runs[0], i);
    return spec;
  };
}

// `args` leave out the program's name: {"live", "stop", "a"} appears in a finding as "kelo live
// stop a".
RunSpec run_of(std::vector<std::string> args) {
  RunSpec run;
  run.args = std::move(args);
  return run;
}

std::string info(const std::string& members) { return "{" + members + "}"; }
// A value that differs for each record: 1037, 1074, 1111 for records 1 to 3. Rows add an offset to
// `i` on the new side so that the two sides do not share their values, as real pids would not.
std::string pid(int i) { return std::to_string(1000 + 37 * i); }

struct Row {
  const char* behaviour;
  testing_records old_side;
  testing_records new_side;
  // Compared as a whole, in order, with the summary_line of each finding. An empty list states
  // that the pair must compare clean.
  std::vector<std::string> expected;
  // Three records a side let a value vary within its side. The counts come last so that a row can
  // leave them out; the rows about single records set them, since one record cannot show any
  // variation.
  int old_count = 3;
  int new_count = 3;
};

std::vector<Row> rows() {
  // Gives records 1, 2 and 3 the durations a, b and c. The bounds are judged on the nearest runs,
  // not on the medians: (9, 13, 18) against (29, 36, 38) passes the ratio, as 29 > 1.5 * 18 = 27,
  // but the gap of 11 ms is under the 20 ms margin, so nothing is reported.
  const auto durations = [](double a, double b, double c) {
    return with_run([=](RunSpec& r, int i) { r.duration_ms = i == 1 ? a : i == 2 ? b : c; });
  };
  // Durations recorded while the fixed work took `machine_ms`.
  const auto measured = [](double a, double b, double c, double machine_ms) {
    // Captures by value, since the numbers are parameters that are gone by the time a side is
    // built.
    return [=](int i) {
      RecordSpec spec = base(i);
      spec["c"].runs[0].duration_ms = i == 1 ? a : i == 2 ? b : c;
      // The measure gives each duration a range. With R as the median of all measures, somewhere
      // from 10 to 30, 102 ms at measure 10 reaches at most 10.2 * R, or 306 ms for R = 30, while
      // 1300 ms at measure 30 goes no lower than 43.3 * R, or 433 ms for R = 10. The ranges stay
      // apart for any such R, so that row expects a finding, worded with the durations as
      // recorded.
      spec["c"].machine_ms = machine_ms;
      return spec;
    };
  };
  // Each row changes as little as it can from `base`, so a finding that is not listed points at
  // the one behaviour the row is about.
  return {
      {"identical sides", base, base, {}},
      {"a pid on one line does not hide a line added elsewhere",
       with_run([](RunSpec& r, int i) { r.stderr_text = "held by pid " + pid(i) + "\nend\n"; }),
       with_run([](RunSpec& r, int i) {
         // pid(i + 5) starts at 1222, so no pid occurs on both sides. The pid line still has to
         // pair up as varying, which leaves the added line as the one difference.
         r.stderr_text = "held by pid " + pid(i + 5) + "\nend\nscanned 0 perches\n";
       }),
       {"c run 1 stderr text: +scanned 0 perches"}},
      {"an exit code stable on both sides",
       with_run([](RunSpec& r, int) { r.exit = 1; }),
       base,
       {"c run 1 end end: exit 1 -> exit 0"}},
      {"a run a signal ended, named as it was recorded",
       base,
       with_run([](RunSpec& r, int) {
         r.signal = 6;
         // The recorded wording takes precedence over the signal's number; the next row leaves it
         // out and gets "signal 6" instead.
         r.exit_status = "killed by SIGABRT (exit -6)";
       }),
       {"c run 1 end end: exit 0 -> killed by SIGABRT (exit -6)"}},
      {"a run a signal ended, in a record that carries only its number",
       with_run([](RunSpec& r, int) { r.signal = 6; }),
       base,
       {"c run 1 end end: signal 6 -> exit 0"}},
      {"an exit code that varies within both sides",
       with_run([](RunSpec& r, int i) { r.exit = i == 2 ? 1 : 0; }),
       with_run([](RunSpec& r, int i) { r.exit = i == 3 ? 1 : 0; }),
       {}},
      {"an exit code that varied and no longer does",
       with_run([](RunSpec& r, int i) { r.exit = i == 2 ? 1 : 0; }),
       base,
       {"c run 1 end end: stopped varying: exit 0 | exit 1 -> exit 0"}},
      {"a pid that was 0 and became a live pid, beside members that vary on both sides",
       with_run([](RunSpec& r, int i) {
         // "started" varies on both sides and must stay silent, while "pid" is 0 in each old
         // record and so counts as stable there.
         r.home[1].second = info(R"("pid":0,"started":")" + pid(i) + "\"");
       }),
       with_run([](RunSpec& r, int i) {
         // pid(i + 9) gives 1370, 1407 and 1444, the three values the finding lists for the side
         // that varies.
         r.home[1].second = info(R"("pid":)" + pid(i + 9) + R"(,"started":")" + pid(i + 9) + "\"");
       }),
       {"c run 1 sandbox {home}/.zib/info.json json /pid: became variable: 0 -> 1370 | 1407 | "
        "1444"}},
      {"a line whose id became regenerated",
       with_run([](RunSpec& r, int) { r.stdout_text = "session 0000\n"; }),
       with_run([](RunSpec& r, int i) { r.stdout_text = "session " + pid(i) + "\n"; }),
       {"c run 1 stdout text: became variable: session 0000 -> session 1037"}},
      {"a pid on a reworded line: the wording is compared, the pid is not",
       with_run([](RunSpec& r, int i) {
         r.stderr_text = "DUPLICATE:a is held by pid " + pid(i) + "\n";
       }),
       with_run([](RunSpec& r, int i) {
         // The two wordings do not agree token by token, so the lines cannot be paired and show as
         // one removed and one added. Each is shown with the text of its side's first record,
         // hence pid(1) = 1037 and pid(5) = 1185.
         r.stderr_text =
             "DUPLICATE:a is already held by a running listener, pid " + pid(i + 4) + "\n";
       }),
       {"c run 1 stderr text: -DUPLICATE:a is held by pid 1037 | +DUPLICATE:a is already held by "
        "a running listener, pid 1185"}},
      {"a line that prints its pid in place of its old text",
       with_run([](RunSpec& r, int) { r.stdout_text = "started a\n"; }),
       with_run([](RunSpec& r, int i) { r.stdout_text = "pid=" + pid(i) + "\n"; }),
       {"c run 1 stdout text: -started a | +pid=1037"}},
      {"the same pid-bearing line on both sides",
       with_run([](RunSpec& r, int i) {
         r.stderr_text = "held by pid " + pid(i) + " since " + pid(2 * i) + "\n";
       }),
       with_run([](RunSpec& r, int i) {
         // The same two tokens vary on both sides, so the lines pair up without a hunk, and equal
         // masks mean no change in variability either.
         r.stderr_text = "held by pid " + pid(i + 7) + " since " + pid(3 * i) + "\n";
       }),
       {}},
      {"a member added to a record whose pid and timestamp vary",
       with_run([](RunSpec& r, int i) {
         r.home[1].second =
             info(R"("kelo_id":"a","pid":)" + pid(i) + R"(,"started":")" + pid(i) + "\"");
       }),
       with_run([](RunSpec& r, int i) {
         // "build" is the same in each new record and absent from the old ones, so it is reported
         // although its neighbours are noise. The value is shown as JSON, with its quotes.
         r.home[1].second = info(R"("kelo_id":"a","pid":)" + pid(i + 9) + R"(,"started":")" +
                                 pid(i + 9) + R"(","build":"v2")");
       }),
       {R"(c run 1 sandbox {home}/.zib/info.json json /build: added "v2")"}},
      {"members in another order",
       base,
       with_run([](RunSpec& r, int) {
         // The same members with the same values as in `base`, with "pid" moved to the front, so
         // the order is the one thing left to report.
         r.home[1].second = R"({"pid":100,"kelo_id":"a","state":"listener"})";
       }),
       {R"(c run 1 sandbox {home}/.zib/info.json json order /: ["kelo_id","pid","state"] -> ["pid","kelo_id","state"])"}},
      {"a member removed is not also an order change",
       base,
       with_run(
           [](RunSpec& r, int) { r.home[1].second = R"({"kelo_id":"a","state":"listener"})"; }),
       {"c run 1 sandbox {home}/.zib/info.json json /pid: removed 100"}},
      {"a file the tool now leaves, named once",
       base,
       with_run([](RunSpec& r, int) {
         // The file is reported by its kind and size (two lines of 4 bytes). Neither its lines nor
         // the folder's higher entry count may be reported as well.
         r.home.push_back({".zib/new.txt", "one\ntwo\n"});
       }),
       {"c run 1 sandbox {home}/.zib/new.txt kind: added file, 8 bytes"}},
      {"a file named by pid in every record is noise",
       with_run([](RunSpec& r, int i) {
         r.home.push_back({".zib/" + pid(i) + ".lock", ""});
       }),
       with_run([](RunSpec& r, int i) {
         // No lock name occurs in more than one record, so no name can be compared. The folder
         // holds as many entries on both sides, so its count stays silent too.
         r.home.push_back({".zib/" + pid(i + 3) + ".lock", ""});
       }),
       {}},
      {"a second file named by pid shows in the folder's count",
       with_run([](RunSpec& r, int i) {
         r.home.push_back({".zib/" + pid(i) + ".lock", ""});
       }),
       with_run([](RunSpec& r, int i) {
         r.home.push_back({".zib/" + pid(i + 3) + ".lock", ""});
         // The names are noise again, but the count is stable within each side: info.json and the
         // lock make 2, the socket makes 3.
         r.home.push_back({".zib/" + pid(i + 3) + ".sock", ""});
       }),
       {"c run 1 sandbox {home}/.zib entries: 2 -> 3"}},
      {"a timestamp line in a small text file varies; a changed line does not",
       with_run([](RunSpec& r, int i) {
         r.home.push_back({"log.txt", "at " + pid(i) + "\nmode=a\nend\n"});
       }),
       with_run([](RunSpec& r, int i) {
         // The first line varies on both sides and pairs up; "mode" is stable within each side and
         // differs between them. This is why a small file is compared by line and not as one
         // value.
         r.home.push_back({"log.txt", "at " + pid(i + 4) + "\nmode=b\nend\n"});
       }),
       {"c run 1 sandbox {home}/log.txt text: -mode=a | +mode=b"}},
      {"a helper the run now leaves running, named once",
       base,
       with_run([](RunSpec& r, int) { r.left_running = {"{install}/kelo serve"}; }),
       {"c run 1 left running {install}/kelo serve kind: added 1 process"}},
      {"a helper it no longer leaves",
       with_run([](RunSpec& r, int) { r.left_running = {"{tool} list"}; }),
       base,
       {"c run 1 left running {tool} list kind: removed 1 process"}},
      {"a second helper of the same command line",
       with_run([](RunSpec& r, int) { r.left_running = {"{tool} list"}; }),
       with_run([](RunSpec& r, int) {
         // Processes are grouped by command line, so a duplicate raises the count of the one entry
         // and does not add a second.
         r.left_running = {"{tool} list", "{tool} list"};
       }),
       {"c run 1 left running {tool} list kind: 1 process -> 2 processes"}},
      {"a helper named by pid in every record still shows in the count",
       base,
       with_run([](RunSpec& r, int i) { r.left_running = {"sleep-for " + pid(i)}; }),
       {"c run 1 left running entries: added 1"}},
      {"the same helper on both sides",
       with_run([](RunSpec& r, int) { r.left_running = {"{tool} list"}; }),
       with_run([](RunSpec& r, int) { r.left_running = {"{tool} list"}; }),
       {}},
      {"a run three times slower",
       durations(5, 6, 7),
       durations(305, 306, 310),
       {"c run 1 end duration: median 6.0 ms (5.0 ms to 7.0 ms) -> median 306 ms (305 ms to 310 "
        "ms)"}},
      {"three times slower on a machine three times as loaded is not slower",
       measured(100, 101, 102, 10),
       measured(300, 303, 306, 30),
       {}},
      {"a second slower on a loaded machine still is",
       measured(100, 101, 102, 10),
       measured(1300, 1303, 1306, 30),
       {"c run 1 end duration: median 101 ms (100 ms to 102 ms) -> median 1303 ms (1300 ms to "
        "1306 ms)"}},
      {"as long on a loaded machine: a wait, which load does not stretch, may be all it did",
       measured(2000, 2003, 2006, 10),
       measured(2000, 2003, 2006, 40),
       {}},
      {"two thirds slower on a machine a quarter as loaded is slower",
       measured(300, 303, 306, 40),
       measured(500, 503, 506, 10),
       {"c run 1 end duration: median 303 ms (300 ms to 306 ms) -> median 503 ms (500 ms to 506 "
        "ms)"}},
      {"slower by less than the margin", durations(5, 6, 7), durations(12, 13, 14), {}},
      {"slower by less than the ratio", durations(100, 101, 102), durations(140, 141, 142), {}},
      {"an old run as slow as the new ones is noise",
       durations(10, 11, 400),
       durations(300, 310, 320),
       {}},
      {"medians apart, ranges too close: the gap is within the noise",
       durations(9, 13, 18),
       durations(29, 36, 38),
       {}},
      {"faster by more than the noise",
       durations(300, 310, 320),
       durations(40, 45, 52),
       {"c run 1 end duration: median 310 ms (300 ms to 320 ms) -> median 45 ms (40 ms to 52 ms)"}},
      {"an outcome that changed, with its message",
       base,
       [](int) {
         CaseSpec failed;
         failed.outcome = "failed";
         failed.message = "expected exit 0";
         return RecordSpec{{"c", failed}};
       },
       {"c outcome outcome: passed -> failed", "c outcome message: +expected exit 0"}},
      {"a single record cannot have stopped varying",
       with_run([](RunSpec& r, int i) { r.stderr_text = "pid " + pid(i) + "\n"; }),
       with_run([](RunSpec& r, int) { r.stderr_text = "pid 7\n"; }),
       {},
       3,
       1},
      {"with one record a side nothing can be told to be noise",
       with_run([](RunSpec& r, int i) { r.stderr_text = "pid " + pid(i) + "\n"; }),
       with_run([](RunSpec& r, int i) { r.stderr_text = "pid " + pid(i + 1) + "\n"; }),
       {"c run 1 stderr text: -pid 1037 | +pid 1074"},
       1,
       1},
      {"a run only the new build makes",
       base,
       [](int) {
         CaseSpec two;
         // Run 1 is the default run and matches the old side; the pushed run becomes run 2, which
         // has no counterpart there.
         two.runs.push_back(run_of({"live", "stop", "a"}));
         return RecordSpec{{"c", two}};
       },
       {"c run 2 only in new: kelo live stop a"}},
      {"a record of a suite killed in the case only misses what it did not reach",
       [](int) {
         CaseSpec two;
         two.runs.push_back(run_of({"whoami"}));
         return RecordSpec{{"c", two}, {"d", CaseSpec{}}};
       },
       [](int i) {
         CaseSpec two;
         two.runs.push_back(run_of({"whoami"}));
         // Record 3 of the new side stands for a suite that was killed: it lost run 2, has no
         // outcome and never reached case "d". The other two new records still have them, so the
         // findings must name new3 and not claim that the run or the case was removed.
         if (i == 3) {
           two.runs.pop_back();
           two.stopped = true;
           return RecordSpec{{"c", two}};
         }
         return RecordSpec{{"c", two}, {"d", CaseSpec{}}};
       },
       {"c missing: new record new3 stopped after run 1: run 2 and the outcome missing",
        "d missing: not recorded in new record new3"}},
  };
}

// Runs each row through the whole comparison. Both sides are built by make_side, which gives the
// records the names that findings quote, such as new3.
TEST(ComparisonTest, ReportsExactlyWhatMovedBeyondTheNoise) {
  for (const Row& row : rows()) {
    const Comparison c = compare_sides(testing::make_side("old", row.old_count, row.old_side),
                                       testing::make_side("new", row.new_count, row.new_side));
    std::vector<std::string> got;
    for (const Finding& f : c.findings) {
      got.push_back(summary_line(f));
    }
    // EXPECT and not ASSERT, so that one failing row does not hide the rows after it; the
    // behaviour text tells which row failed.
    EXPECT_EQ(got, row.expected) << row.behaviour;
  }
}

// Records of an earlier suite carry no measure of the machine's speed: the
// durations are then judged as measured, and the report says so first.
TEST(ComparisonTest, DurationsOfRecordsWithoutAMeasureOfTheMachineAreJudgedAsMeasuredAndSaidSo) {
  const auto side = [](double ms, double machine_ms) {
    return [=](int i) {
      RecordSpec spec = base(i);
      // Adding `i` gives each side a small spread: 101 to 103 ms for a base of 100.
      spec["c"].runs[0].duration_ms = ms + i;
      // A measure of 0 makes a record that counts as having none, as the second comparison below
      // relies on.
      spec["c"].machine_ms = machine_ms;
      return spec;
    };
  };
  // Three times slower at three times the load. With R as the median of all measures, the old runs
  // reach from 101 ms to 10.3 * R and the new ones from 10.03 * R to 303 ms, so the ranges overlap
  // and nothing is reported.
  const Comparison measured = compare_sides(testing::make_side("old", 3, side(100, 10)),
                                            testing::make_side("new", 3, side(300, 30)));
  EXPECT_TRUE(measured.durations_scaled);
  EXPECT_TRUE(measured.findings.empty());
  EXPECT_EQ(measured.durations,
            "judged against the machine's speed measured with each record (old median 10 ms "
            "(10 ms to 10 ms), new median 30 ms (30 ms to 30 ms)): reported only beyond what that "
            "difference can explain");
  // The new side still has its measures, but scaling needs one from every record of both sides, so
  // the old side's lack turns it off for both.
  const Comparison unmeasured = compare_sides(testing::make_side("old", 3, side(100, 0)),
                                              testing::make_side("new", 3, side(300, 30)));
  EXPECT_FALSE(unmeasured.durations_scaled);
  EXPECT_EQ(unmeasured.durations, "compared as measured");
  // ASSERT, because the next check reads element 0.
  ASSERT_EQ(unmeasured.warnings.size(), 1u);
  EXPECT_TRUE(unmeasured.warnings[0].starts_with("3 record(s) carry no measure of the machine's"))
      << unmeasured.warnings[0];
  // The same durations as above are now a finding: the fastest new run, 301 ms, is more than 1.5
  // times the slowest old one, 103 ms, and 198 ms slower.
  ASSERT_EQ(unmeasured.findings.size(), 1u);
  EXPECT_EQ(unmeasured.findings[0].kind, Finding::Kind::kDuration);
}

TEST(ComparisonTest, ALongStreamThatDiffersOnlyPastItsHeadAndTailIsNamedByDigest) {
  const auto side = [](const std::string& digest) {
    return [digest](int) {
      nlohmann::ordered_json line = testing::run_line(1, RunSpec{});
      // Replaces the stream with the form that keeps just its two ends. Length, head and tail are
      // equal on both sides, so the digest alone can tell them apart.
      line["stdout"] = {{"length", 200000},
                        {"sha256", digest},
                        {"capture_cut", false},
                        {"head", "first\n"},
                        {"tail", "last\n"}};
      CaseRecord record;
      record.runs.push_back(line);
      record.outcome =
          nlohmann::ordered_json{{"case", "c"}, {"outcome", "passed"}, {"message", ""}};
      return record;
    };
  };
  // Two records are the fewest with which a side's noise counts as measured. They are filled by
  // hand, since the stream's JSON is set directly.
  std::vector<RecordSet> old_side(2), new_side(2);
  for (int i = 0; i < 2; ++i) {
    old_side[i].cases["c"] = side("aaa")(i);
    new_side[i].cases["c"] = side("bbb")(i);
  }
  const Comparison c = compare_sides(old_side, new_side);
  ASSERT_EQ(c.findings.size(), 1u);
  EXPECT_EQ(summary_line(c.findings[0]), "c run 1 stdout sha256: aaa -> bbb");
}

// A file recorded by digest is compared by it: "sha256" as the suite writes
// it, and "data_sha256", which records saved by earlier suites carry for
// sparse files.
TEST(ComparisonTest, AFileRecordedByDigestIsComparedByIt) {
  // Both member names go through the same checks, and the finding must quote the name the record
  // used.
  for (const char* detail : {"sha256", "data_sha256"}) {
    const auto side = [detail](const std::string& digest) {
      std::vector<RecordSet> records(2);
      for (RecordSet& set : records) {
        nlohmann::ordered_json line = testing::run_line(1, RunSpec{});
        // Each inner pair starts with a string, so the JSON library reads the list as one object
        // and appends it as a single entry. `detail` is the name of the digest's member.
        line["sandbox"][0]["entries"].push_back(
            {{"path", "big"}, {"kind", "file"}, {"size", 8192}, {detail, digest}});
        CaseRecord& record = set.cases["c"];
        record.runs.push_back(line);
        record.outcome =
            nlohmann::ordered_json{{"case", "c"}, {"outcome", "passed"}, {"message", ""}};
      }
      return records;
    };
    // Equal digests must compare clean, which shows that the finding below comes from the digest
    // and not from the entry's mere presence.
    EXPECT_TRUE(compare_sides(side("aaa"), side("aaa")).findings.empty()) << detail;
    const Comparison c = compare_sides(side("aaa"), side("bbb"));
    ASSERT_EQ(c.findings.size(), 1u) << detail;
    EXPECT_EQ(summary_line(c.findings[0]),
              std::string("c run 1 sandbox {home}/big ") + detail + ": aaa -> bbb");
  }
}

}  // namespace
}  // namespace compare
