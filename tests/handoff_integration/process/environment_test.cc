// Building a child's environment from the inherited one and the overrides.
#include "process/environment.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace suite {
namespace {

using Overrides = std::vector<std::pair<std::string, std::string>>;
using Entries = std::vector<std::string>;

// For "=C:=C:\dir" the search starts at index 1 and finds the '=' at index 3, which leaves "=C:".
// A lone "=" is too short to be searched and, like "NOVALUE", comes back whole.
TEST(EnvironmentTest, EntryNameStopsAtTheFirstEqualsAfterTheFirstCharacter) {
  static const struct {
    const char* entry;
    const char* name;
  } kCases[] = {
      {"HOME=/root", "HOME"}, {"A=b=c", "A"},
      {"EMPTY=", "EMPTY"},    {"=C:=C:\\dir", "=C:"},  // Windows per-drive current directory
      {"NOVALUE", "NOVALUE"}, {"=", "="},
  };
  for (const auto& c : kCases) {
    // Names the row in a failure message, since all rows share one expectation.
    SCOPED_TRACE(c.entry);
    EXPECT_EQ(env_entry_name(c.entry), c.name);
  }
}

// Each row is one merge, compared as a whole vector, so a wrong position or a duplicate left
// behind fails as surely as a wrong value. In the duplicates row, X=3 takes the place of X=1 at
// the front and X=2 is erased, while A=1 stays.
TEST(EnvironmentTest, OverridesReplaceInPlaceOrAppendInOrder) {
  static const struct {
    const char* name;
    Entries inherited;
    Overrides overrides;
    // Given per row and not taken from the platform, so the POSIX and the Windows rule are both
    // tested wherever the test is built.
    EnvNameMatch match;
    Entries expected;
  } kCases[] = {
      {"nothing to apply", {"A=1", "B=2"}, {}, EnvNameMatch::kExact, {"A=1", "B=2"}},
      {"replace keeps the position",
       {"A=1", "HOME=/real", "B=2"},
       {{"HOME", "/sandbox"}},
       EnvNameMatch::kExact,
       {"A=1", "HOME=/sandbox", "B=2"}},
      {"new names are appended in override order",
       {"A=1"},
       {{"Z", "z"}, {"M", "m"}},
       EnvNameMatch::kExact,
       {"A=1", "Z=z", "M=m"}},
      {"a later override of the same name wins",
       {"A=1"},
       {{"HOME", "/one"}, {"HOME", "/two"}},
       EnvNameMatch::kExact,
       {"A=1", "HOME=/two"}},
      {"inherited duplicates collapse to one",
       {"X=1", "A=1", "X=2"},
       {{"X", "3"}},
       EnvNameMatch::kExact,
       {"X=3", "A=1"}},
      {"a name is not a prefix match",
       {"HOMEDIR=/d"},
       {{"HOME", "/h"}},
       EnvNameMatch::kExact,
       {"HOMEDIR=/d", "HOME=/h"}},
      {"POSIX names are case-sensitive",
       {"Path=/a"},
       {{"PATH", "/b"}},
       EnvNameMatch::kExact,
       {"Path=/a", "PATH=/b"}},
      {"Windows names ignore ASCII case",
       {"Path=/a", "B=1"},
       {{"PATH", "/b"}},
       EnvNameMatch::kIgnoreAsciiCase,
       {"PATH=/b", "B=1"}},
      {"empty value is a value", {"A=1"}, {{"A", ""}}, EnvNameMatch::kExact, {"A="}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(merge_environment(c.inherited, c.overrides, c.match), c.expected);
  }
}

}  // namespace
}  // namespace suite
