// The canary: a home and a temporary folder that a suite run is pointed at,
// and the checks that the run changed nothing in the home, left nothing in
// the temporary folder and left no process of its own running. The
// fixtures (suite_canary), the Windows wrapper (with_temp_folder) and the
// verdict runner (suite_verdict --clean) all check through here, so each
// fault is found and worded the same way wherever it shows.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace canary {

namespace fs = std::filesystem;

struct Folders {
  fs::path home;  // must stay as planted, byte for byte
  fs::path tmp;   // must be empty once the run is over
};

// The layout of a canary folder: DIR/home and DIR/tmp.
Folders folders_in(const fs::path& dir);

// Every entry below a folder, the folder itself as ".": its type, its
// permissions and its content (a link's target; links are not followed),
// by name relative to the folder.
using Snapshot = std::map<std::string, std::string>;
Snapshot snapshot(const fs::path& folder);

// A snapshot as one line per entry and back, for a check made by another
// process than the one that planted.
std::string to_text(const Snapshot& entries);
Snapshot from_text(std::string_view text);

// Plants the canary home (a user's settings, an installed tool's state, an
// agent's inbox) in `folders.home`, which must not exist yet, and makes
// `folders.tmp` empty. The home as planted, or nothing with `error` set.
std::optional<Snapshot> plant(const Folders& folders, std::string& error);

// A process a suite run left running: its pid, what it runs, and whether
// it was found by the sandbox home it carries rather than by its program.
struct Leftover {
  std::string pid;
  std::string what;
  bool by_sandbox_home = false;
};

// The entries of the user's real profile that a tool writes into when it
// asks the system for its folders (Windows: SHGetKnownFolderPath, which
// ignores USERPROFILE, APPDATA and LOCALAPPDATA) rather than its
// environment: the profile's .zib and .claude, and each entry of the roaming
// and local application data folders named for the tool (its name holds
// "kelo", "zib" or "claude", case ignored), as "<where>/<path>" with
// <where> one of ".zib", ".claude", "AppData/Roaming/<name>" and
// "AppData/Local/<name>". Nothing on POSIX, where a run's writes outside
// its sandboxes are refused (Linux) and its folders come from its
// environment.
Snapshot real_profile_entries();

// Each check prints these lines when it fails and nothing when it passes.
std::string home_check(const fs::path& home, const Snapshot& planted);
// `before`: real_profile_entries() before the run.
std::string real_profile_check(const Snapshot& before);
std::string tmp_check(const fs::path& tmp);

// Under KELO_SUITE_KEEP=1 the failing cases keep their sandboxes in the
// temporary folder. Moves each sandbox folder there (named as the suite
// names them, kelo-suite-...) into `kept`, where no check counts it and no
// later setup removes it, and returns a line for each: where it went, or
// why it stays (then tmp_check names it as left behind).
std::string move_kept_sandboxes(const fs::path& tmp, const fs::path& kept);
// `leftovers` is nothing when the processes could not be read; `why` then
// says what could not be read.
std::string process_check(const std::optional<std::vector<Leftover>>& leftovers,
                          std::string_view why);

// A path as the checks' messages show it: its UTF-8 text.
std::string shown(const fs::path& path);
// A path from the UTF-8 text of a command line or a variable.
fs::path path_of(std::string_view utf8);

}  // namespace canary
