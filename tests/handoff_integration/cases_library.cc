// Direct cases of the handoff library: manifest install-path extraction and
// the same-file check.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "cases.h"
#include "handoff/handoff.h"
#include "text/failure.h"

namespace suite {
namespace {

// A manifest that does not parse ends the case with the reader's error.
nlohmann::json parse_manifest(std::string_view text) {
  try {
    return nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error& error) {
    // Must not return, since no JSON value is left to give back after it.
    fail_step(kStepFailed, error.what());
  }
}

}  // namespace

CASE_DEFINITION(extract_from_valid_manifest) {
  const nlohmann::json manifest = parse_manifest(
      R"({"version":2,"plugins":{"zib@plexar":[{"installPath":"/path/to/zib","version":"1.8.5"}]}})");
  ASSERT_EQ(handoff::extract_install_path(manifest),
            std::optional<std::string_view>("/path/to/zib"));
}

CASE_DEFINITION(extract_from_missing_plugin) {
  const nlohmann::json manifest =
      parse_manifest(R"({"version":2,"plugins":{"other@mp":[{"installPath":"/x"}]}})");
  ASSERT_EQ(handoff::extract_install_path(manifest), std::optional<std::string_view>());
}

CASE_DEFINITION(is_same_file_literal_path_equality) {
  const std::filesystem::path p = "/some/path/kelo.exe";
  ASSERT_TRUE(handoff::is_same_file(p, p)) << "assertion failed: handoff::is_same_file(&p, &p)";
}

CASE_DEFINITION(is_same_file_nonexistent_pair_returns_false) {
  const std::filesystem::path a = "/nonexistent/a/kelo.exe";
  const std::filesystem::path b = "/nonexistent/b/kelo.exe";
  ASSERT_FALSE(handoff::is_same_file(a, b)) << "assertion failed: !handoff::is_same_file(&a, &b)";
}

}  // namespace suite
