/*
 * Plants a small fixed set of files in a folder and later tells what differs there. plant() stores
 * a snapshot() of the finished tree, and changes() takes another and compares the two maps, so
 * both sides use the same relative keys. Only names, kinds and bytes count; a new timestamp alone
 * goes unnoticed.
 */
#include "canary_home.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include "text.h"

namespace canary {
namespace {

namespace fs = std::filesystem;

std::string read_all(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool write_all(const fs::path& file, const std::string& bytes) {
  // A folder that could not be made shows up as a failed open below, so this error is not needed.
  std::error_code ignored;
  fs::create_directories(file.parent_path(), ignored);
  std::ofstream out(file, std::ios::binary);
  out << bytes;
  return static_cast<bool>(out);
}

}  // namespace

Snapshot snapshot(const fs::path& folder) {
  Snapshot entries;
  std::error_code error;
  for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    const fs::path relative = it->path().lexically_relative(folder);
    entries[relative] = it->is_directory() ? std::string("<dir>") : read_all(it->path());
  }
  // A failed walk becomes an entry of its own: if only the later walk fails, changes() lists
  // "<unreadable>" as added.
  if (error) entries["<unreadable>"] = error.message();
  return entries;
}

CanaryHome CanaryHome::plant(const fs::path& folder, std::string& error) {
  CanaryHome canary;
  canary.home_ = folder;
  const std::pair<const char*, const char*> kFiles[] = {
      {".claude/settings.json", R"({"env":{},"hooks":{}})"},
      {".claude/plugins/installed_plugins.json",
       R"({"version":2,"plugins":{"zib@plexar":[{"installPath":"C:\\nonexistent\\canary","version":"0","scope":"user"}]}})"},
      {".zib/keloery/canary-agent/inbox/keep.msg", "canary message"},
      {"AppData/Roaming/kelo/state.json", R"({"canary":true})"},
      {"AppData/Local/kelo/cache.bin", "canary cache"},
      {"AppData/Local/Temp/keep.tmp", "canary temp"},
  };
  for (const auto& [name, text] : kFiles) {
    if (!write_all(folder / fs::path(name).make_preferred(), text)) {
      // This return leaves planted_ empty, and success never clears `error`, so callers should
      // pass an empty string and test it before using the result.
      error = "cannot write " + suite::path_env_value(folder / name);
      return canary;
    }
  }
  // Taken after the last write, so parent folders such as .claude/plugins belong to the baseline
  // too.
  canary.planted_ = snapshot(folder);
  return canary;
}

std::vector<std::pair<std::string, std::string>> CanaryHome::variables() const {
  return {{"USERPROFILE", suite::path_env_value(home_)},
          {"APPDATA", suite::path_env_value(home_ / "AppData" / "Roaming")},
          {"LOCALAPPDATA", suite::path_env_value(home_ / "AppData" / "Local")}};
}

std::string CanaryHome::changes() const {
  const Snapshot now = snapshot(home_);
  std::string said;
  for (const auto& [path, bytes] : planted_) {
    const auto found = now.find(path);
    if (found == now.end()) {
      said += "\n  removed: " + suite::path_env_value(path);
    } else if (found->second != bytes) {
      said += "\n  changed: " + suite::path_env_value(path);
    }
  }
  // Additions need this second pass; a renamed file appears as one removed and one added line.
  for (const auto& [path, bytes] : now) {
    if (planted_.find(path) == planted_.end()) said += "\n  added: " + suite::path_env_value(path);
  }
  return said;
}

}  // namespace canary
