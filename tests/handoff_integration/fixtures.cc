/*
 * Builds the sandbox home a scenario runs in, and words what was planted there for failure
 * messages. The home's folders are made first and the host's files written into them; a copy of
 * the tool and a manifest text naming its folder complete a handoff setup. Paths placed in JSON
 * pass through one escaping helper, and a file step that fails ends the case. The functions that
 * word a setup work from the paths given and do not look at the disk.
 */
#include "fixtures.h"

#include <system_error>

#include "file_steps.h"
#include "kelo_bin.h"
#include "process/subprocess.h"
#include "text/failure.h"
#include "text/text.h"
#include "user_folders.h"

namespace suite {
namespace {

constexpr std::string_view kLiveAgentIds = R"({"ids":[],"last_used":""})";
constexpr std::string_view kManifestHead =
    R"({"version":2,"plugins":{"zib@plexar":[{"installPath":")";
constexpr std::string_view kManifestTail = R"(","version":"test-bin-b","scope":"user"}]}})";

std::string replace_all(std::string text, char from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == from) {
      out.append(to);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// `text` as the inside of a JSON string: backslash, double quote and the
// control characters escaped, nothing else changed, so an ordinary path
// reads the same as before and one with a quote or a line break in it
// (a temporary folder can have them) still makes a valid document.
std::string json_string_body(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // Plain char may be signed, which would make the bytes of a non-ASCII UTF-8 character negative
    // and so less than 0x20. As unsigned they are 0x80 or more and are copied unchanged.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\' || c == '"') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (byte < 0x20) {
      out += {'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 0xF]};
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

// The host's settings name the tool with forward slashes only, as the host
// writes them on every platform.
std::string settings_text(const std::filesystem::path& tool) {
  const std::string forward = json_string_body(replace_all(path_text(tool), '\\', "/"));
  return R"({"env":{"KELO":")" + forward + R"(","LIVE":")" + forward + R"( live"},"hooks":{}})";
}

std::filesystem::path manifest_path(const std::filesystem::path& home) {
  return home / ".claude" / "plugins" / "installed_plugins.json";
}

TempDir make_sandbox_home(std::optional<std::string_view> manifest) {
  TempDir home = TempDir::create();
  const std::filesystem::path claude = home.path() / ".claude";
  // This also has to make .claude itself, since the two files below are written straight into it.
  create_dirs_or_fail(claude / "plugins");
  if (manifest) write_file_or_fail(manifest_path(home.path()), *manifest);
  write_file_or_fail(claude / "settings.json", settings_text(kelo_bin()));
  write_file_or_fail(claude / "LIVE_AGENT_IDS.json", kLiveAgentIds);
  for (const UserFolder& folder : user_folders()) {
    const std::filesystem::path dir = home.path() / folder.in_home;
    create_dirs_or_fail(dir);
    if (folder.owner_only) {
      std::error_code error;
      // Replacing the whole mode, not adding to it, is what drops any group and other permissions
      // the new folder got by default.
      std::filesystem::permissions(dir, std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::replace, error);
      if (error) fail_step("failed to restrict a folder to its owner", describe_error(error, dir));
    }
  }
  return home;
}

std::string manifest_for_install_path(const std::filesystem::path& dir) {
  std::string text(kManifestHead);
  text += json_string_body(path_text(dir));
  text += kManifestTail;
  return text;
}

std::filesystem::path copy_tool_into(const std::filesystem::path& dir) {
  const std::filesystem::path name = kelo_bin().filename();
  // A path ending in a separator has no file name, and joining an empty name to `dir` would name
  // the folder itself as the copy's target.
  if (name.empty()) fail_missing_value();
  const std::filesystem::path copy = dir / name;
  std::error_code error;
  copy_program_file(kelo_bin(), copy, error);
  if (error) {
    fail_step("failed to copy test binary",
              error.message() + " (" + path_text(kelo_bin()) + " -> " + path_text(copy) + ")");
  }
  return copy;
}

std::string no_manifest_text(const std::filesystem::path& home) {
  return "no plugin manifest (" + path_text(manifest_path(home)) + " absent)";
}

std::string manifest_holding_text(const std::filesystem::path& home, std::string_view text) {
  return "plugin manifest " + path_text(manifest_path(home)) + " holding '" + std::string(text) +
         "'";
}

std::string manifest_naming_text(const std::filesystem::path& home,
                                 const std::filesystem::path& dir) {
  return "plugin manifest " + path_text(manifest_path(home)) + " naming install folder " +
         path_text(dir) + " for zib@plexar";
}

// The install folder is taken from the copy's own path, so a copy at /t/inst/kelo is described
// with a manifest naming /t/inst. The words hold only if the manifest was written for that same
// folder.
std::string pending_handoff_text(const std::filesystem::path& home,
                                 const std::filesystem::path& copy) {
  return "a pending handoff: " + manifest_naming_text(home, copy.parent_path()) +
         ", which holds a copy of the tool, " + path_text(copy);
}

}  // namespace suite
