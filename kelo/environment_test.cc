/*
 * Checks how variables become an Environment, along two routes. Most cases pass a map as the
 * lookup, so the real environment plays no part. The non-ASCII case sets real process variables
 * and creates a perch on disk, which also covers the platform's own reading and the conversion to
 * paths.
 */
#include "kelo/environment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kelo/perch.h"
#include "kelo/platform.h"
#include "kelo/test_util.h"
#include "kelo/utf8_path.h"

namespace kelo {
namespace {

namespace fs = std::filesystem;

Environment from_map(const std::map<std::string, std::string>& vars) {
  // Capturing `vars` by reference is enough because environment_from uses the lookup only until it
  // returns.
  return environment_from([&vars](const char* name) -> std::optional<std::string> {
    const auto found = vars.find(name);
    if (found == vars.end()) {
      return std::nullopt;
    }
    return found->second;
  });
}

// The comparison is with the exact text: `1 ` and `01` leave a switch off, just like `true`.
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

// Copies the UTF-8 bytes unchanged into a plain string, the form in which variables are passed.
std::string text(std::u8string_view utf8) {
  return std::string(reinterpret_cast<const char*>(utf8.data()), utf8.size());
}

// Homes like "C:\Users\José" or a temporary folder "t mp ж": outside the
// ANSI code page, with spaces. They must reach the perch paths, and the
// names on disk, character for character.
TEST(ProcessEnvironment, NonAsciiHomeAndDataDirectoryReachThePathsIntact) {
  static const struct {
    std::u8string_view home;  // under the test's folder
    std::u8string_view data;  // ZIB_HOME under the test's folder; empty: unset
  } kCases[] = {
      {u8"Jos\u00e9", u8"Jos\u00e9/.zib \u0436"},
      {u8"t mp \u0436", u8""},
      {u8"caf\u00e9", u8"caf\u00e9 \u0436 t mp"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(text(c.home));
    testing::TempDir temp;
    const std::string base = utf8_text(temp.path()) + "/";
    const testing::ScopedVariable home(home_variable(), base + text(c.home));
    // An empty value stands for unset, as environment_from treats both alike. Setting it also
    // keeps a ZIB_HOME inherited from the caller out of the result.
    const testing::ScopedVariable data("ZIB_HOME", c.data.empty() ? "" : base + text(c.data));

    const Environment env = read_process_environment();

    // Built straight from the UTF-8 literals, not through path_from_utf8, so a wrong conversion
    // there cannot hide on both sides of the comparison.
    const fs::path expected_home = temp.path() / c.home;
    const fs::path expected_data =
        c.data.empty() ? expected_home / ".zib" : temp.path() / fs::path(c.data);
    ASSERT_TRUE(env.home && env.data_dir);
    EXPECT_EQ(*env.home, expected_home);
    EXPECT_EQ(*env.data_dir, expected_data);

    // The perch lands under the folder of that very name.
    ensure_perch_layout(perch_dir(*env.data_dir, "alpha"));
    std::error_code error;
    std::vector<std::u8string> names;
    // Reads the names back from the parent folder, so a garbled name on disk would show. That
    // parent is the home in the first two rows and the temporary folder in the third.
    for (const DirectoryEntry& entry : list_directory(expected_data.parent_path(), error)) {
      names.push_back(entry.path.filename().u8string());
    }
    EXPECT_FALSE(error) << error.message();
    EXPECT_NE(std::find(names.begin(), names.end(), expected_data.filename().u8string()),
              names.end());
    EXPECT_TRUE(is_real_directory(expected_data / "keloery" / "alpha" / "inbox"));
  }
}

TEST(Environment, DataDirectoryDefaultsUnderTheHome) {
  // The key comes from home_variable() because the name differs by platform; a fixed HOME would
  // not be looked up on Windows.
  const Environment defaulted = from_map({{home_variable(), "/h"}});
  EXPECT_EQ(defaulted.home, std::optional<fs::path>("/h"));
  EXPECT_EQ(defaulted.data_dir, std::optional<fs::path>("/h/.zib"));

  const Environment explicit_dir = from_map({{home_variable(), "/h"}, {"ZIB_HOME", "/z"}});
  EXPECT_EQ(explicit_dir.data_dir, std::optional<fs::path>("/z"));

  // With both values empty there is no home to fall back to, so `data_dir` must stay unset and not
  // become a relative `.zib`.
  const Environment empty_values = from_map({{home_variable(), ""}, {"ZIB_HOME", ""}});
  EXPECT_EQ(empty_values.home, std::nullopt);
  EXPECT_EQ(empty_values.data_dir, std::nullopt);

  EXPECT_EQ(from_map({{"KELO_SESSION_ID", "abc"}}).session_id, std::optional<std::string>("abc"));
  EXPECT_EQ(from_map({{"KELO_SESSION_ID", ""}}).session_id, std::nullopt);
}

}  // namespace
}  // namespace kelo
