// What the canary does differently on POSIX (canary-posix.cc) and Windows
// (canary-win32.cc): how the processes a suite run left are found, and how
// the ctest run that holds a canary folder is named and told to be gone.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "canary.h"

namespace canary {

// The install path the planted plugin list names: one that cannot exist.
extern const char* const kNoInstallPath;

// The processes of the suite's runs under a canary.
//  - POSIX: found afterwards, by where they came from, among every process
//    on the machine this user may read: a program started from `tmp` (a
//    tool copy, even one removed since), one of `binaries` carrying
//    TMPDIR=`tmp` (every run inherits it; without it the process is the
//    user's own, their agent running the same file), or any process whose
//    HOME is a sandbox in `tmp` (a script tool runs as its interpreter).
//  - Windows: every process this program starts while the watch lives is
//    put into a job that it cannot leave, however it detaches, and the
//    watch ends whatever of the job still runs when it goes; besides, a
//    process whose program lies in `tmp` is found among all of the
//    system's. `binaries` are not needed: the job says whose a process is.
class ProcessWatch {
 public:
  // Nothing, with `error` set, when the watch cannot be had.
  static std::unique_ptr<ProcessWatch> start(const fs::path& tmp,
                                             const std::vector<fs::path>& binaries,
                                             std::string& error);
  ~ProcessWatch();
  ProcessWatch(const ProcessWatch&) = delete;
  ProcessWatch& operator=(const ProcessWatch&) = delete;

  // The suite's processes that still run, or nothing when they cannot be
  // read (`why` says what could not be read).
  std::optional<std::vector<Leftover>> still_running(std::string& why) const;

 private:
  struct State;
  explicit ProcessWatch(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// The user's real profile, and its roaming and local application data
// folders, as the system gives them whatever the environment says; nothing
// where programs find them through the environment only (POSIX) or the
// system does not say.
struct ProfileFolders {
  fs::path profile;
  fs::path roaming;
  fs::path local;
};
std::optional<ProfileFolders> real_profile_folders();

// The process that started this program (the ctest run, for the
// fixtures) as "pid start", where start tells it from a later process
// given the same pid.
std::string parent_owner();
// Whether the process an owner text names still runs.
bool owner_runs(const std::string& owner);

// An exclusive lock on a file (made when missing), held while it lives;
// the constructor waits for it.
class FileLock {
 public:
  explicit FileLock(const fs::path& file);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  std::intptr_t handle_;
};

}  // namespace canary
