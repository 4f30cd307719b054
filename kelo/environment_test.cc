#include "kelo/environment.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

namespace kelo {
namespace {

namespace fs = std::filesystem;

Environment from_map(const std::map<std::string, std::string>& vars) {
  return environment_from([&vars](const char* name) -> std::optional<std::string> {
    const auto found = vars.find(name);
    if (found == vars.end()) {
      return std::nullopt;
    }
    return found->second;
  });
}

TEST(Environment, SwitchesAreSetOnlyByOne) {
  static const struct {
    const char* value;
    bool set;
  } kCases[] = {{"1", true},     {"0", false},  {"", false},
                {"true", false}, {"1 ", false}, {"01", false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string("value '") + c.value + "'");
    const Environment env = from_map({{"ZIB_TRAMPOLINE_GUARD", c.value},
                                      {"KELO_HANDOFF_CHILD", c.value},
                                      {"KELO_UNDER_WRAPPER", c.value}});
    EXPECT_EQ(env.trampoline_guard, c.set);
    EXPECT_EQ(env.handoff_child, c.set);
    EXPECT_EQ(env.under_wrapper, c.set);
  }
  const Environment none = from_map({});
  EXPECT_FALSE(none.trampoline_guard || none.handoff_child || none.under_wrapper);
}

#ifndef _WIN32
TEST(Environment, DataDirectoryDefaultsUnderTheHome) {
  const Environment defaulted = from_map({{"HOME", "/h"}});
  EXPECT_EQ(defaulted.home, std::optional<fs::path>("/h"));
  EXPECT_EQ(defaulted.data_dir, std::optional<fs::path>("/h/.zib"));

  const Environment explicit_dir = from_map({{"HOME", "/h"}, {"ZIB_HOME", "/z"}});
  EXPECT_EQ(explicit_dir.data_dir, std::optional<fs::path>("/z"));

  const Environment empty_values = from_map({{"HOME", ""}, {"ZIB_HOME", ""}});
  EXPECT_EQ(empty_values.home, std::nullopt);
  EXPECT_EQ(empty_values.data_dir, std::nullopt);

  EXPECT_EQ(from_map({{"KELO_SESSION_ID", "abc"}}).session_id, std::optional<std::string>("abc"));
  EXPECT_EQ(from_map({{"KELO_SESSION_ID", ""}}).session_id, std::nullopt);
}
#endif

}  // namespace
}  // namespace kelo
