/*
 * Follows one chain from home directory to manifest text, JSON, install directory and candidate
 * file. Each step gives an empty optional when it fails and the caller stops there, so a broken
 * manifest means running here, not an error. The guard is looked at last and changes the action
 * alone, so a pending target is still reported when forwarding is forbidden.
 */
#include "kelo/handoff_check.h"

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>

#include "handoff/handoff.h"
#include "kelo/platform.h"
#include "kelo/utf8_path.h"

namespace kelo {
namespace {

namespace fs = std::filesystem;

std::optional<std::string> read_file(const fs::path& path) {
  std::ifstream in(extended_length_path(path), std::ios::binary);
  if (!in) {
    return std::nullopt;
  }
  std::ostringstream text;
  // An empty file inserts no characters, which sets failbit on text but not on in; the result is
  // an empty string, which then fails to parse.
  text << in.rdbuf();
  if (in.bad()) {
    return std::nullopt;
  }
  return std::move(text).str();
}

std::optional<fs::path> install_dir_from_manifest(const fs::path& home) {
  const std::optional<std::string> text = read_file(manifest_path(home));
  if (!text) {
    return std::nullopt;
  }
  const nlohmann::json manifest = nlohmann::json::parse(*text, nullptr, /*allow_exceptions=*/false);
  if (manifest.is_discarded()) {
    return std::nullopt;
  }
  const std::optional<std::string_view> install_path = handoff::extract_install_path(manifest);
  if (!install_path) {
    return std::nullopt;
  }
  fs::path dir = path_from_utf8(*install_path);
  // A relative install path would be resolved against whatever directory the
  // tool happens to run in, letting any file there named like the tool take
  // over the invocation.
  if (!dir.is_absolute()) {
    return std::nullopt;
  }
  return dir;
}

}  // namespace

fs::path manifest_path(const fs::path& home) {
  return home / ".claude" / "plugins" / "installed_plugins.json";
}

std::optional<fs::path> pending_handoff_target(const std::optional<fs::path>& home,
                                               const std::optional<fs::path>& running_executable) {
  if (!home || !running_executable || !running_executable->has_filename()) {
    return std::nullopt;
  }
  const std::optional<fs::path> install_dir = install_dir_from_manifest(*home);
  if (!install_dir) {
    return std::nullopt;
  }
  fs::path target = *install_dir / running_executable->filename();
  std::error_code error;
  // The error_code overload keeps an unreadable install directory from throwing; a failed check
  // counts as no target.
  if (!fs::exists(target, error)) {
    return std::nullopt;
  }
  // Without this test a copy run from the install directory would pick itself as the target.
  if (handoff::is_same_file(target, *running_executable)) {
    return std::nullopt;
  }
  return target;
}

HandoffDecision decide_handoff(const std::optional<fs::path>& home,
                               const std::optional<fs::path>& running_executable,
                               bool trampoline_guard) {
  HandoffDecision decision;
  decision.target = pending_handoff_target(home, running_executable);
  if (decision.target && !trampoline_guard) {
    decision.action = HandoffAction::kForward;
  }
  return decision;
}

}  // namespace kelo
