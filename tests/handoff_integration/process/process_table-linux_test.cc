#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "process/process_table.h"

namespace suite {
namespace {

TEST(ProcessTableTest, FieldsFollowTheLastParenthesis) {
  static const struct {
    const char* text;
    bool parsed;
    char state;
    pid_t parent;
    pid_t session;
  } kCases[] = {
      {"123 (kelo) S 1 123 456 0 -1 4194560 99\n", true, 'S', 1, 456},
      // A command name may hold spaces and parentheses of its own.
      {"77 (a) b (c) d) Z 8 77 9 0\n", true, 'Z', 8, 9},
      {"77 (x) R 8 77", false, 0, 0, 0},  // cut short before the session
      {"77 (x)", false, 0, 0, 0},
      {"77 x S 1 2 3", false, 0, 0, 0},  // no command name at all
      {"", false, 0, 0, 0},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.text);
    const auto stat = parse_proc_stat(row.text);
    ASSERT_EQ(stat.has_value(), row.parsed);
    if (!stat) continue;
    EXPECT_EQ(stat->state, row.state);
    EXPECT_EQ(stat->parent, row.parent);
    EXPECT_EQ(stat->session, row.session);
  }
}

TEST(ProcessTableTest, ReadsARunningProcessAndFindsAnEndedOneGone) {
  const auto self = read_proc_stat(::getpid());
  ASSERT_TRUE(self.has_value());
  EXPECT_EQ(self->parent, ::getppid());
  EXPECT_EQ(self->session, ::getsid(0));
  const std::vector<pid_t> listed = list_processes();
  EXPECT_NE(std::find(listed.begin(), listed.end(), ::getpid()), listed.end());

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_FALSE(read_proc_stat(child).has_value());
}

}  // namespace
}  // namespace suite
