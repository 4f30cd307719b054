// Guards the machine around a suite run.
//   suite_canary setup DIR    plants a canary home and an empty temporary
//                             folder in DIR
//   suite_canary check DIR    with KELO_SUITE_KEEP=1 first moves the
//                             sandboxes the failing cases kept into
//                             kept-sandboxes/ beside DIR, naming each; then
//                             fails if the canary home changed in any byte,
//                             mode or name, if the real profile's entries
//                             for the tool changed (Windows: canary.h), if
//                             anything is left in the
//                             temporary folder, or if a process of the
//                             suite's still runs (canary_platform.h: on
//                             POSIX one started from there, a tool copy, one
//                             of the suite's runs of the tool binaries named
//                             in KELO_CANARY_BINARIES, or one whose HOME is a
//                             sandbox there)
//   suite_canary check-empty FOLDER
//                             fails if anything is left in FOLDER, for a
//                             script that points a suite at a folder of its
//                             own
// The suite's tests run with HOME=DIR/home and TMPDIR=DIR/tmp, so a case that
// wrote to the real home or forgot a sandbox shows up here. Every tool run
// inherits that TMPDIR: a process of the tool binary without it is the
// user's own (their agent), not the suite's.
//
// One ctest run uses DIR at a time. `setup` makes the ctest process that
// runs it (its parent) the owner of DIR and `check` gives DIR up; a second
// ctest run in the same build folder waits in `setup` until the first has
// ended, saying so, instead of emptying DIR under it. An owner that is gone
// (a ctest run ended by Ctrl-C before its check) holds nothing.
#include <chrono>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "canary.h"
#include "canary_platform.h"
#include "probe/probe_os.h"

namespace canary {
namespace {

constexpr int kUsageError = 2;

std::string read_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The owner a folder's owner file names, its line's end left off.
std::string owner_in(const fs::path& file) {
  std::string owner = read_text(file);
  while (!owner.empty() && (owner.back() == '\n' || owner.back() == '\r')) owner.pop_back();
  return owner;
}

fs::path with_suffix(const fs::path& dir, const char* suffix) {
  fs::path file = dir;
  file += suffix;
  return file;
}

// Waits until no other live ctest run owns `dir`, then takes it.
void take(const fs::path& dir, const std::string& me) {
  bool said = false;
  for (;;) {
    {
      const FileLock lock(with_suffix(dir, ".lock"));
      const std::string held = owner_in(with_suffix(dir, ".owner"));
      if (held.empty() || held == me || !owner_runs(held)) {
        std::ofstream(with_suffix(dir, ".owner"), std::ios::binary) << me << "\n";
        return;
      }
      if (!said) {
        std::cout << "canary: " << shown(dir) << " is in use by another ctest run (pid "
                  << held.substr(0, held.find(' ')) << "); waiting for it to end" << std::endl;
        said = true;
      }
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
  }
}

int setup(const fs::path& dir) {
  take(dir, parent_owner());
  std::error_code error;
  fs::remove_all(dir, error);
  if (error) {
    std::cout << "canary: cannot empty " << shown(dir) << ": " << error.message() << "\n";
    return 1;
  }
  std::string why;
  const std::optional<Snapshot> planted = plant(folders_in(dir), why);
  // The real profile's entries for the tool as they are before the run
  // (Windows; nothing on POSIX).
  if (!planted || !(std::ofstream(dir / "home.snapshot", std::ios::binary) << to_text(*planted)) ||
      !(std::ofstream(dir / "profile.snapshot", std::ios::binary)
        << to_text(real_profile_entries()))) {
    std::cout << "canary: " << (why.empty() ? "cannot write the snapshot" : why) << "\n";
    return 1;
  }
  std::cout << "canary planted in " << shown(dir) << "\n";
  return 0;
}

std::vector<fs::path> tool_binaries() {
  std::vector<fs::path> binaries;
  const char* listed = std::getenv("KELO_CANARY_BINARIES");
  std::istringstream words(listed == nullptr ? "" : listed);
  for (std::string word; words >> word;) binaries.push_back(path_of(word));
  return binaries;
}

int check(const fs::path& dir) {
  const Folders folders = folders_in(dir);
  std::string said;
  if (!fs::exists(dir / "home.snapshot")) {
    said += "FAIL: no canary was planted in " + shown(dir) + "\n";
  } else {
    said += home_check(folders.home, from_text(read_text(dir / "home.snapshot")));
  }
  const char* keep = std::getenv("KELO_SUITE_KEEP");
  std::string kept;
  if (keep != nullptr && std::string_view(keep) == "1") {
    kept = move_kept_sandboxes(folders.tmp, dir.parent_path() / "kept-sandboxes");
  }
  if (fs::exists(dir / "profile.snapshot")) {
    said += real_profile_check(from_text(read_text(dir / "profile.snapshot")));
  }
  said += tmp_check(folders.tmp);
  std::string why;
  const std::unique_ptr<ProcessWatch> watch =
      ProcessWatch::start(folders.tmp, tool_binaries(), why);
  said += process_check(watch ? watch->still_running(why) : std::nullopt, why);
  std::cout << kept << said;
  if (said.empty()) {
    std::cout << "canary home unchanged, nothing left in " << shown(folders.tmp)
              << ", no process left\n";
  }
  // The next ctest run may have it now.
  if (owner_in(with_suffix(dir, ".owner")) == parent_owner()) {
    std::error_code ignored;
    fs::remove(with_suffix(dir, ".owner"), ignored);
  }
  return said.empty() ? 0 : 1;
}

int check_empty(const fs::path& folder) {
  const std::string said = tmp_check(folder);
  std::cout << said;
  return said.empty() ? 0 : 1;
}

}  // namespace
}  // namespace canary

int main(int argc, char** argv) {
  const std::vector<std::string> args = probe_os::arguments(argc, argv);
  const std::string mode = args.size() == 3 ? args[1] : "";
  try {
    if (mode == "setup") return canary::setup(canary::path_of(args[2]));
    if (mode == "check") return canary::check(canary::path_of(args[2]));
    if (mode == "check-empty") return canary::check_empty(canary::path_of(args[2]));
  } catch (const std::exception& e) {
    std::cout << "canary: " << e.what() << "\n";
    return 1;
  }
  std::cerr << "usage: suite_canary setup|check DIR, or suite_canary check-empty FOLDER\n";
  return canary::kUsageError;
}
