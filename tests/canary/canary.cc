/*
 * Records a folder as a map from entry name to a line of facts, and compares two such maps to tell
 * what a run changed. plant writes the home and returns its snapshot as the baseline; to_text and
 * from_text carry that baseline to a later process, where home_check takes a fresh snapshot and
 * lists the differences. The real profile's entries go through the same comparison. The checks
 * return their findings as text, empty for a pass, so a caller can join them. Sandboxes to be kept
 * must be moved before tmp_check runs, since it reports whatever it finds in the folder.
 */
#include "canary.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "canary_platform.h"

namespace canary {
namespace {

std::string hex(std::string_view bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (const char c : bytes) {
    // Where char is signed, a byte such as 0xC3 would be negative and index outside the digits; as
    // unsigned it gives "c3".
    const auto byte = static_cast<unsigned char>(c);
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  // The dash keeps the content field from being blank, and it cannot be mistaken for hex.
  return text.empty() ? "-" : text;
}

std::string read_all(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool write_all(const fs::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// "<type> <permissions> <content>": d, f, l or o; octal; hex of a file's
// bytes or of a link's target.
std::string facts_of(const fs::path& path, const fs::file_status& status) {
  // The mask leaves at most four octal digits (07777), so the text and its closing zero fit.
  char permissions[8];
  std::snprintf(permissions, sizeof permissions, "%04o",
                static_cast<unsigned>(status.permissions() & fs::perms::mask));
  std::error_code ignored;
  switch (status.type()) {
    case fs::file_type::directory:
      return std::string("d ") + permissions + " -";
    case fs::file_type::regular:
      return std::string("f ") + permissions + " " + hex(read_all(path));
    case fs::file_type::symlink:
      return std::string("l ") + permissions + " " + hex(shown(fs::read_symlink(path, ignored)));
    default:
      return std::string("o ") + permissions + " -";
  }
}

// Which of an entry's facts differ: "type", "permissions" or "content".
std::string what_differs(const std::string& before, const std::string& after) {
  // Cuts out one space-separated field: in "f 0644 6869", index 1 starts at 2 and ends before the
  // space at 6, giving "0644". Index 2 takes all the rest.
  const auto part = [](const std::string& facts, int index) {
    std::size_t start = 0;
    for (int i = 0; i < index; ++i) start = facts.find(' ', start) + 1;
    return facts.substr(start, index < 2 ? facts.find(' ', start) - start : std::string::npos);
  };
  if (part(before, 0) != part(after, 0)) return "type";
  if (part(before, 1) != part(after, 1)) return "permissions";
  return "content";
}

}  // namespace

Folders folders_in(const fs::path& dir) { return {dir / "home", dir / "tmp"}; }

Snapshot snapshot(const fs::path& folder) {
  Snapshot entries;
  std::error_code error;
  const fs::file_status top = fs::symlink_status(folder, error);
  entries["."] = error ? std::string("missing") : facts_of(folder, top);
  if (error) return entries;
  // A failed step ends the loop with `error` still set, which the "!" entry below then records. A
  // `folder` that is a plain file fails at the first step and so gets "." and "!".
  for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    std::error_code unreadable;
    const fs::file_status status = it->symlink_status(unreadable);
    // The generic form joins names with "/" on Windows too, so they match the separators
    // take_entry adds.
    const std::u8string name = it->path().lexically_relative(folder).generic_u8string();
    entries[std::string(name.begin(), name.end())] =
        unreadable ? "unreadable " + unreadable.message() : facts_of(it->path(), status);
  }
  // Keeps a listing that broke off from passing for a complete one.
  if (error) entries["!"] = "cannot be read: " + error.message();
  return entries;
}

std::string to_text(const Snapshot& entries) {
  std::string text;
  for (const auto& [name, facts] : entries) text += facts + "\t" + name + "\n";
  return text;
}

Snapshot from_text(std::string_view text) {
  Snapshot entries;
  while (!text.empty()) {
    // A last line without a newline ends at the end of the text. For ten such characters `end` is
    // 10, and the step below removes min(11, 10), never more than there is.
    const std::size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = text.substr(0, end);
    // The first tab is the separator, so a tab within a name stays part of the name. A line
    // without a tab is skipped.
    const std::size_t tab = line.find('\t');
    if (tab != std::string_view::npos) {
      entries[std::string(line.substr(tab + 1))] = std::string(line.substr(0, tab));
    }
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return entries;
}

std::optional<Snapshot> plant(const Folders& folders, std::string& error) {
  // kNoInstallPath is spliced in as it stands, so it must already be escaped as JSON text.
  const std::string plugins =
      std::string(R"({"version":2,"plugins":{"zib@plexar":[{"installPath":")") + kNoInstallPath +
      R"(","version":"0","scope":"user"}]}})";
  const std::pair<const char*, std::string> kFiles[] = {
      {".profile", "export CANARY=1\n"},
      {".claude/plugins/installed_plugins.json", plugins},
      {".claude/settings.json", R"({"env":{},"hooks":{}})"},
      {".zib/keloery/canary-agent/info.json", R"({"kelo_id":"canary-agent","pid":1})"},
      {".zib/keloery/canary-agent/inbox/keep.msg", "canary message"},
      {"AppData/Roaming/kelo/state.json", R"({"canary":true})"},
      {"AppData/Local/kelo/cache.bin", "canary cache"},
      {"AppData/Local/Temp/keep.tmp", "canary temp"},
  };
  std::error_code made;
  // The error code decides, not the returned bool, which is also false when the folder already
  // exists.
  fs::create_directories(folders.tmp, made);
  if (made) {
    error = "cannot make " + shown(folders.tmp) + ": " + made.message();
    return std::nullopt;
  }
  for (const auto& [name, bytes] : kFiles) {
    const fs::path file = folders.home / fs::path(name).make_preferred();
    fs::create_directories(file.parent_path(), made);
    if (made || !write_all(file, bytes)) {
      error = "cannot write " + shown(file);
      return std::nullopt;
    }
  }
  // Read back from disk rather than built from the list, so the baseline holds the folders made on
  // the way and the permissions the system really gave. Anything already in the home would become
  // part of it.
  return snapshot(folders.home);
}

namespace {

// "  added: ", "  removed: " and "  changed: " lines, by name.
std::string differences(const Snapshot& before, const Snapshot& now) {
  // The union of both sides' names, sorted, so each name is reported at most once and in a stable
  // order.
  std::set<std::string> names;
  for (const auto& [name, facts] : before) names.insert(name);
  for (const auto& [name, facts] : now) names.insert(name);
  std::string said;
  for (const std::string& name : names) {
    const auto was = before.find(name);
    const auto is = now.find(name);
    // Each name comes from at least one side, so one absent now must have been there before.
    if (is == now.end()) {
      said += "  removed: " + name + "\n";
    } else if (was == before.end()) {
      said += "  added: " + name + "\n";
    } else if (was->second != is->second) {
      said += "  changed: " + name + " (" + what_differs(was->second, is->second) + ")\n";
    }
  }
  return said;
}

// Matches anywhere in the name: "MyKeloCache" is lowered to "mykelocache", which holds "kelo".
bool named_for_the_tool(const fs::path& name) {
  std::string text = shown(name);
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const char* word : {"kelo", "zib", "claude"}) {
    if (text.find(word) != std::string::npos) return true;
  }
  return false;
}

// `entry`'s snapshot under `where` in `into`; nothing when it is missing.
void take_entry(const fs::path& entry, const std::string& where, Snapshot& into) {
  std::error_code error;
  const bool folder = fs::is_directory(fs::symlink_status(entry, error));
  for (const auto& [name, facts] : snapshot(entry)) {
    // A single file cannot be listed as a folder, so its "!" says nothing and is dropped; for a
    // real folder it is kept as a failed listing.
    if (facts == "missing" || (name == "!" && !folder)) continue;
    // Under ".zib", "." becomes ".zib" itself and "keloery/a" becomes ".zib/keloery/a".
    into[name == "." ? where : where + "/" + name] = facts;
  }
}

}  // namespace

std::string home_check(const fs::path& home, const Snapshot& planted) {
  const std::string said = differences(planted, snapshot(home));
  if (said.empty()) return {};
  return "FAIL: the canary home " + shown(home) + " was changed by the run\n" + said;
}

Snapshot real_profile_entries() {
  Snapshot entries;
  const std::optional<ProfileFolders> folders = real_profile_folders();
  if (!folders) return entries;
  take_entry(folders->profile / ".zib", ".zib", entries);
  take_entry(folders->profile / ".claude", ".claude", entries);
  const std::pair<const fs::path&, const char*> data[] = {{folders->roaming, "AppData/Roaming/"},
                                                          {folders->local, "AppData/Local/"}};
  for (const auto& [folder, where] : data) {
    // Fresh for each folder, so failing to list one does not stop the other.
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
      if (named_for_the_tool(it->path().filename())) {
        take_entry(it->path(), where + shown(it->path().filename()), entries);
      }
    }
  }
  return entries;
}

std::string real_profile_check(const Snapshot& before) {
  const std::string said = differences(before, real_profile_entries());
  if (said.empty()) return {};
  return "FAIL: the real profile's entries for the tool were changed by the run (a tool that "
         "asks the system for its folders ignores USERPROFILE, APPDATA and LOCALAPPDATA)\n" +
         said;
}

std::string tmp_check(const fs::path& tmp) {
  std::vector<std::string> names;
  std::error_code error;
  for (fs::directory_iterator it(tmp, error), end; !error && it != end; it.increment(error)) {
    names.push_back(shown(it->path().filename()));
  }
  // A folder that does not exist counts as empty; any other error fails the check, since the names
  // read so far may be incomplete.
  if (error && error != std::errc::no_such_file_or_directory) {
    return "FAIL: cannot read the temporary folder " + shown(tmp) + ": " + error.message() + "\n";
  }
  if (names.empty()) return {};
  std::sort(names.begin(), names.end());
  std::string said = "FAIL: left behind in the temporary folder " + shown(tmp) + ":\n";
  for (const std::string& name : names) said += name + "\n";
  return said;
}

std::string move_kept_sandboxes(const fs::path& tmp, const fs::path& kept) {
  // The suite's prefix of the folders it makes (case_end/temp_dir.h).
  constexpr std::string_view kSandboxPrefix = "kelo-suite-";
  // Collected first and moved afterwards, so the folder does not change while it is being listed.
  std::vector<fs::path> sandboxes;
  std::error_code error;
  for (fs::directory_iterator it(tmp, error), end; !error && it != end; it.increment(error)) {
    const std::string name = shown(it->path().filename());
    if (name.starts_with(kSandboxPrefix) && it->is_directory()) sandboxes.push_back(it->path());
  }
  std::sort(sandboxes.begin(), sandboxes.end());
  std::string said;
  for (const fs::path& sandbox : sandboxes) {
    const fs::path to = kept / sandbox.filename();
    // Made only once there is a sandbox to move. The call also resets `error`, so one sandbox's
    // failure does not carry over to the next.
    fs::create_directories(kept, error);
    // On POSIX a rename may silently replace an empty folder, so a target that exists is turned
    // into an error first.
    if (!error && fs::exists(to)) error = std::make_error_code(std::errc::file_exists);
    if (!error) fs::rename(sandbox, to, error);
    if (error) {
      said += "kept (KELO_SUITE_KEEP=1) but not moved: " + shown(sandbox) + " to " + shown(to) +
              ": " + error.message() + "\n";
    } else {
      said += "kept (KELO_SUITE_KEEP=1): " + shown(sandbox) + ", moved to " + shown(to) + "\n";
    }
  }
  return said;
}

std::string process_check(const std::optional<std::vector<Leftover>>& leftovers,
                          std::string_view why) {
  // No list at all is a failure, while an empty list is a pass.
  if (!leftovers) return "FAIL: " + std::string(why) + "\n";
  std::string said;
  for (const Leftover& process : *leftovers) {
    said += "FAIL: process " + process.pid + " still running" +
            (process.by_sandbox_home ? " with a sandbox home: " : ": ") + process.what + "\n";
  }
  return said;
}

std::string shown(const fs::path& path) {
  // UTF-8 whatever the Windows code page; the bytes are copied over because a u8string does not
  // convert to a std::string.
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

fs::path path_of(std::string_view utf8) {
  // The char8_t text marks the bytes as UTF-8; from plain char, Windows would read them in its own
  // code page.
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

}  // namespace canary
