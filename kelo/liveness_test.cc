#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>

#include "kelo/perch.h"
#include "kelo/platform.h"

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace kelo {
namespace {

TEST(ProcessAlive, ImpossiblePidsAreNeverAlive) {
  // 0 and -1 would address process groups (every process, for -1); values
  // past the platform's range must not be truncated into a real id.
  static const std::int64_t kImpossible[] = {
      0,
      -1,
      -2,
      std::numeric_limits<std::int32_t>::min(),
      std::numeric_limits<std::int64_t>::min(),
      4294967295,  // the largest 32-bit value, as older records hold it
      std::int64_t{1} << 32,
      (std::int64_t{1} << 32) + 1,  // truncates to 1 on a 32-bit pid
      std::numeric_limits<std::int64_t>::max(),
  };
  for (const std::int64_t pid : kImpossible) {
    SCOPED_TRACE(pid);
    EXPECT_FALSE(process_alive(pid));
  }
}

TEST(ProcessAlive, RunningProcessesAreAlive) { EXPECT_TRUE(process_alive(current_process_id())); }

#ifndef _WIN32
TEST(ProcessAlive, AProcessWeMayNotSignalIsAlive) {
  // kill(pid, 0) fails with EPERM for another user's process, which still
  // means alive. Checked from a child that gives up root, if it has it.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (getuid() == 0 && setuid(65534) != 0) {
      _exit(2);
    }
    _exit(process_alive(1) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 2) {
    GTEST_SKIP() << "cannot drop privileges here";
  }
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(ProcessAlive, ReapedChildIsNotAlive) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_FALSE(process_alive(child));
}
#endif

TEST(RecordPid, OnlyIntegersThatFitNameAProcess) {
  static const struct {
    const char* record;
    std::optional<std::int64_t> pid;
  } kCases[] = {
      {R"({"pid":1234})", 1234},
      {R"({"pid":-5})", -5},
      {R"({"pid":4294967295})", 4294967295},
      {R"({"pid":9223372036854775807})", 9223372036854775807},
      {R"({"pid":9223372036854775808})", std::nullopt},
      {R"({"pid":18446744073709551615})", std::nullopt},
      {R"({"pid":12.5})", std::nullopt},
      {R"({"pid":"1234"})", std::nullopt},
      {R"({"pid":null})", std::nullopt},
      {R"({"kelo_id":"a"})", std::nullopt},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.record);
    EXPECT_EQ(record_pid(Record::parse(c.record)), c.pid);
  }
}

TEST(RecordOnline, RecordsNamingImpossiblePidsAreOffline) {
  EXPECT_FALSE(record_online(Record::parse(R"({"pid":4294967295})")));
  EXPECT_FALSE(record_online(Record::parse(R"({"pid":-1})")));
  EXPECT_FALSE(record_online(Record::parse(R"({"pid":0})")));
  Record own = Record::object();
  own["pid"] = current_process_id();
  EXPECT_TRUE(record_online(own));
}

}  // namespace
}  // namespace kelo
