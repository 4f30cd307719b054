/*
 * Runs extract_install_path over a table of JSON manifests, from ordinary ones to documents with
 * the wrong shape at the root, the plugin map, the record list, the record or the path. Each text
 * is parsed into a document that lives for one loop pass, the result is compared with the expected
 * optional, and a found path is then traced back to the string inside that same document.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "handoff/handoff.h"

namespace handoff {
namespace {

// Not the same as an empty path: the row whose installPath is "" expects an optional that holds an
// empty view.
constexpr std::optional<std::string_view> kAbsent = std::nullopt;

static const struct {
  const char* name;
  const char* manifest;
  std::optional<std::string_view> expected;
} kCases[] = {
    {"valid",
     R"({"version":2,"plugins":{"zib@plexar":[{"installPath":"/path/to/zib","version":"1.8.5"}]}})",
     "/path/to/zib"},
    {"foreign plugin only", R"({"version":2,"plugins":{"other@mp":[{"installPath":"/x"}]}})",
     kAbsent},
    {"no version, extra members",
     R"({"plugins":{"a@b":1,"zib@plexar":[{"scope":"user","installPath":"/p","x":null}]},"z":[]})",
     "/p"},
    {"empty install list", R"({"plugins":{"zib@plexar":[]}})", kAbsent},
    {"only the first record counts",
     R"({"plugins":{"zib@plexar":[{"version":"1"},{"installPath":"/second"}]}})", kAbsent},
    {"first record not an object", R"({"plugins":{"zib@plexar":["/p",{"installPath":"/second"}]}})",
     kAbsent},
    {"later records ignored", R"({"plugins":{"zib@plexar":[{"installPath":"/first"},7]}})",
     "/first"},
    {"install record list is an object", R"({"plugins":{"zib@plexar":{"installPath":"/p"}}})",
     kAbsent},
    {"installPath number", R"({"plugins":{"zib@plexar":[{"installPath":3}]}})", kAbsent},
    {"installPath null", R"({"plugins":{"zib@plexar":[{"installPath":null}]}})", kAbsent},
    {"installPath boolean", R"({"plugins":{"zib@plexar":[{"installPath":true}]}})", kAbsent},
    {"installPath array", R"({"plugins":{"zib@plexar":[{"installPath":["/p"]}]}})", kAbsent},
    {"installPath object", R"({"plugins":{"zib@plexar":[{"installPath":{"p":"/p"}}]}})", kAbsent},
    {"installPath empty string", R"({"plugins":{"zib@plexar":[{"installPath":""}]}})", ""},
    {"installPath kept untrimmed", R"({"plugins":{"zib@plexar":[{"installPath":" /p/ "}]}})",
     " /p/ "},
    {"plugins is an array", R"({"plugins":[{"zib@plexar":[{"installPath":"/p"}]}]})", kAbsent},
    {"plugins is a string", R"({"plugins":"zib@plexar"})", kAbsent},
    {"plugins is null", R"({"plugins":null})", kAbsent},
    {"root is an array", R"([{"plugins":{"zib@plexar":[{"installPath":"/p"}]}}])", kAbsent},
    {"root is a string", R"("plugins")", kAbsent},
    {"root is a number", "2", kAbsent},
    {"root is an empty object", "{}", kAbsent},
    {"escaped key matches after decoding",
     R"({"plugins":{"zib\u0040plexar":[{"install\u0050ath":"/p"}]}})", "/p"},
    {"key case matters", R"({"plugins":{"ZIB@PLEXAR":[{"installPath":"/p"}]}})", kAbsent},
    {"member case matters", R"({"Plugins":{"zib@plexar":[{"installPath":"/p"}]}})", kAbsent},
    {"installPath case matters", R"({"plugins":{"zib@plexar":[{"installpath":"/p"}]}})", kAbsent},
    {"doubled backslashes decode to one",
     R"({"plugins":{"zib@plexar":[{"installPath":"C:\\Users\\me\\zib"}]}})", "C:\\Users\\me\\zib"},
    {"unicode escape decoded", R"({"plugins":{"zib@plexar":[{"installPath":"/caf\u00e9"}]}})",
     "/caf\xc3\xa9"},
};

TEST(ExtractInstallPath, Table) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Named, not a temporary, because `got` points into it. parse() throws on malformed text, so
    // every row has to be well-formed JSON.
    const nlohmann::json doc = nlohmann::json::parse(c.manifest);
    const std::optional<std::string_view> got = extract_install_path(doc);
    // A mismatch ends the whole test, so later rows do not run. It also keeps the at() chain
    // below, which throws on a missing member, from running on an unexpected result.
    ASSERT_EQ(got, c.expected);
    if (got) {
      // The view must be the document's own string, not a copy.
      const auto& stored = doc.at("plugins").at("zib@plexar").at(0).at("installPath");
      // Compares addresses: a copy of "/p" would pass the check above and fail here.
      EXPECT_EQ(got->data(), stored.get_ref<const std::string&>().data());
    }
  }
}

}  // namespace
}  // namespace handoff
