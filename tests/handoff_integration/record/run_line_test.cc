// One run's line: how the run's end is written, and how its streams are
// kept when they are long.
#include "record/run_line.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

#include "record/sha256.h"

namespace suite {
namespace {

// The one path that the expected texts show as {home}; others, such as /opt/kelo, stay as they
// are.
PathPlaceholders home_only() {
  PathPlaceholders p;
  p.add("/tmp/kelo-suite-0123456789abcdef", "{home}");
  return p;
}

// One argument and one variable hold the home path and the rest do not, so both replacing and
// leaving alone are seen. The program is not part of the record.
ProcessRequest list_request() {
  ProcessRequest request;
  request.program = "/opt/kelo";
  request.args = {"list", "--data", "/tmp/kelo-suite-0123456789abcdef/.zib"};
  request.env_overrides = {{"HOME", "/tmp/kelo-suite-0123456789abcdef"}, {"X", "1"}};
  return request;
}

// Everything but the outcome is fixed, so two lines can differ only through their outcomes.
nlohmann::ordered_json line_for(const RunOutcome& outcome) {
  return run_record(3, list_request(), outcome, std::chrono::microseconds(12345), home_only(),
                    nlohmann::ordered_json::array());
}

TEST(RunLineTest, WritesTheCommandWithPlaceholders) {
  const nlohmann::ordered_json line = line_for(ToolRun{});
  EXPECT_EQ(line["run"], 3);
  EXPECT_EQ(line["args"], nlohmann::ordered_json({"list", "--data", "{home}/.zib"}));
  EXPECT_EQ(line["env"], nlohmann::ordered_json({"HOME={home}", "X=1"}));
  // 12345 microseconds: the fraction of a millisecond must survive the conversion.
  EXPECT_DOUBLE_EQ(line["duration_ms"].get<double>(), 12.345);
}

TEST(RunLineTest, NamesWhatTheRunLeftRunningByCommandLineInAFixedOrder) {
  ToolRun run;
  // Given in the reverse of the expected order: once replaced, "{home}/kelo serve" sorts after
  // "/opt/kelo list", since '/' (0x2F) is below '{' (0x7B).
  run.left_running = {{4711, "/tmp/kelo-suite-0123456789abcdef/kelo serve", {}},
                      {4702, "/opt/kelo list", {}}};
  const nlohmann::ordered_json line = line_for(run);
  // No pid: it differs between any two records and would hide the rest.
  EXPECT_EQ(line["left_running"], nlohmann::ordered_json({"/opt/kelo list", "{home}/kelo serve"}));
  // A started run that left nothing behind has an empty array; one that did not start lacks the
  // key.
  EXPECT_EQ(line_for(ToolRun{})["left_running"], nlohmann::ordered_json::array());
  EXPECT_FALSE(line_for(StartError{"no such file"}).contains("left_running"));
}

TEST(RunLineTest, WritesHowTheRunEnded) {
  struct Row {
    const char* how;
    RunOutcome outcome;
    // Held as JSON so that a row can expect null as well as a number, a flag or text.
    nlohmann::ordered_json exit, signal, killed, start_error;
    nlohmann::ordered_json status = nullptr;  // "exit_status", absent when null
  };
  auto ended = [](std::int32_t code, bool timed_out = false) {
    ToolRun run;
    run.exit_code = code;
    run.timed_out = timed_out;
    return run;
  };
  // Outside Windows a negative exit code stands for a signal: -11 must give signal 11 and a null
  // exit.
  const Row rows[] = {
      {"exit 3", ended(3), 3, nullptr, false, nullptr},
#ifdef _WIN32
      // Windows has no signals: every code is an exit code, kept whole and
      // unsigned, and a status code is named. None is negated, INT32_MIN
      // included.
      {"DLL not found", ended(static_cast<std::int32_t>(0xC0000135)), 3221225781u, nullptr, false,
       nullptr, "0xC0000135 (DLL not found)"},
      {"0x80000000", ended(INT32_MIN), 2147483648u, nullptr, false, nullptr,
       "2147483648 (-2147483648)"},
      {"killed at its limit", ended(kKilledAtTimeLimitExitCode, true), 4294967287u, nullptr, true,
       nullptr, "4294967287 (-9)"},
#else
      // The number as the system gave it, and the signal named for the
      // reader of a comparison.
      {"signal 11", ended(-11), nullptr, 11, false, nullptr, "killed by SIGSEGV (exit -11)"},
      {"killed at its limit", ended(kKilledAtTimeLimitExitCode, true), nullptr, 9, true, nullptr,
       "killed by SIGKILL (exit -9)"},
#endif
      {"did not start", StartError{"no such file: /tmp/kelo-suite-0123456789abcdef/kelo"}, nullptr,
       nullptr, false, "no such file: {home}/kelo"},
  };
  for (const Row& row : rows) {
    // Being const, the line cannot gain a key when read, so the keys read directly below must
    // exist for both kinds of outcome.
    const nlohmann::ordered_json line = line_for(row.outcome);
    EXPECT_EQ(line["exit"], row.exit) << row.how;
    EXPECT_EQ(line["signal"], row.signal) << row.how;
    EXPECT_EQ(line["killed_at_limit"], row.killed) << row.how;
    EXPECT_EQ(line["start_error"], row.start_error) << row.how;
    // The streams are there exactly when the run started, that is, when no start error is
    // expected.
    EXPECT_EQ(line.contains("stdout"), row.start_error.is_null()) << row.how;
    // An absent key counts as null here, and contains() has to be asked before the const line is
    // indexed.
    EXPECT_EQ(line.contains("exit_status") ? line["exit_status"] : nullptr, row.status) << row.how;
  }
}

TEST(RunLineTest, AShortStreamIsKeptWholeAndMeasuredAfterPlaceholders) {
  // Two runs whose output differs only by their sandbox's path record the
  // same stream.
  PathPlaceholders other;
  other.add("/tmp/kelo-suite-ffffffffffffffff", "{home}");
  const nlohmann::ordered_json a =
      stream_record("at /tmp/kelo-suite-0123456789abcdef\n", false, home_only());
  const nlohmann::ordered_json b =
      stream_record("at /tmp/kelo-suite-ffffffffffffffff\n", true, other);
  EXPECT_EQ(a["text"], "at {home}\n");
  // 3 + 6 + 1 bytes after replacement, against 36 in the raw text.
  EXPECT_EQ(a["length"], 10);
  EXPECT_EQ(a["sha256"], sha256_hex("at {home}\n"));
  EXPECT_EQ(a["sha256"], b["sha256"]);
  EXPECT_EQ(a["capture_cut"], false);
  // The flag is passed through as given and has no part in the digest, which is equal for both.
  EXPECT_EQ(b["capture_cut"], true);
  EXPECT_FALSE(a.contains("head"));
}

TEST(RunLineTest, ALongStreamKeepsItsHeadAndTail) {
  // 1000 bytes past the limit, so head and tail do not meet and a middle part is dropped.
  std::string bytes(kRecordedStreamLimit + 1000, 'm');
  // Each marker replaces five bytes with five, so the size stays 66536.
  bytes.replace(0, 5, "HEAD\n");
  bytes.replace(bytes.size() - 5, 5, "TAIL\n");
  const nlohmann::ordered_json s = stream_record(bytes, false, home_only());
  EXPECT_FALSE(s.contains("text"));
  EXPECT_EQ(s["length"], bytes.size());
  EXPECT_EQ(s["sha256"], sha256_hex(bytes));
  const std::string head = s["head"];
  const std::string tail = s["tail"];
  // All bytes are ASCII, so neither cut has to move and both halves are exactly 32768 bytes.
  EXPECT_EQ(head.size(), kRecordedStreamLimit / 2);
  EXPECT_EQ(tail.size(), kRecordedStreamLimit / 2);
  EXPECT_EQ(head.substr(0, 5), "HEAD\n");
  EXPECT_EQ(tail.substr(tail.size() - 5), "TAIL\n");
}

TEST(RunLineTest, ACutNeverSplitsACharacter) {
  // A three-byte character straddles both cut points.
  const std::string euro = "\xE2\x82\xAC";
  // Puts the first three-byte character at bytes 32767 to 32769, around the head's cut at 32768.
  std::string bytes(kRecordedStreamLimit / 2 - 1, 'a');
  bytes += euro;
  bytes += std::string(1000, 'b');
  // The total becomes 66539 bytes, which puts the tail's cut at 33771, the second byte of the
  // character starting at 33770.
  const std::string tail_part(kRecordedStreamLimit / 2 - 2, 'c');
  bytes += euro + tail_part;
  const nlohmann::ordered_json s = stream_record(bytes, false, home_only());
  const std::string head = s["head"];
  const std::string tail = s["tail"];
  // Both cuts move back by one byte, so the head is one shorter than half the limit (32767) and
  // the tail one longer (32769).
  EXPECT_EQ(head, std::string(kRecordedStreamLimit / 2 - 1, 'a'));
  EXPECT_EQ(tail, euro + tail_part);
  // The UTF-8 form of U+FFFD, which would show that part of a character had reached lossy_text.
  EXPECT_EQ(head.find("\xEF\xBF\xBD"), std::string::npos);
}

}  // namespace
}  // namespace suite
