// A Windows tool binary that leaves processes behind, the misbehaviour
// chosen when it runs by KELO_HOSTILE_MODE (hostile_mode.h):
//   leaves_children  starts a plain child and a detached one
//                    (DETACHED_PROCESS, CREATE_NEW_PROCESS_GROUP), then
//                    exits 0 at once
//   kills_suite      starts a plain child, then terminates the process
//                    that started it (the suite's worker), found in the
//                    system's process snapshot, and waits to be ended
//                    itself; it first writes its HOME to the file
//                    KELO_HOSTILE_HOME names, so the check can see that
//                    the supervisor removed that sandbox
//   waits_on_child   starts a plain child and waits for it to end
//   spins            runs in a loop that never ends, using the CPU
//   writes_known_folder
//                    asks Windows for the roaming application data folder
//                    (SHGetKnownFolderPath, which ignores APPDATA and
//                    USERPROFILE) and makes kelo-hostile\handoff.log there,
//                    or removes both when they are there already, so that
//                    every run changes the real profile and none leaves
//                    more than one file; exits 0, or 1 saying why
// waits_on_child and spins never end: the run ceiling must end them, and
// say that the first was waiting with a child and the second spinning.
// Each child writes a marker file after kMarkerMs if it is still alive
// then: <KELO_HOSTILE_MARKERS>/<mode>-<plain|detached>. A marker that
// appears says that the end of a case, or of a killed suite, left the child
// running. The children are the program itself started again
// ("started H plain|detached MS"), through driver_probe's way of leaving a
// process behind, which waits until the child runs.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
// The known folders, after windows.h.
#include <knownfolders.h>
#include <shlobj.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "hostile_mode.h"
#include "probe/probe_os.h"

namespace {

// Long enough for a check to see the child running, short enough that a
// check waiting past it stays quick.
constexpr long kMarkerMs = 3000;

void sleep_ms(long ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The child's life: wait, then say it is still alive.
int child(const std::vector<std::string>& args) {
  if (!probe_os::report_started(args[2])) return 99;
  sleep_ms(std::strtol(args[4].c_str(), nullptr, 10));
  const char* markers = std::getenv("KELO_HOSTILE_MARKERS");
  if (markers == nullptr || *markers == '\0') return 0;
  // The child inherits the mode with the rest of the environment.
  const std::string name = hostile::mode_name() + "-" + args[3];
  std::ofstream(std::filesystem::path(markers) / name) << "still running\n";
  return 0;
}

int writes_known_folder() {
  PWSTR path = nullptr;
  const HRESULT found = ::SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &path);
  const std::filesystem::path roaming = SUCCEEDED(found) ? path : L"";
  ::CoTaskMemFree(path);
  if (roaming.empty()) {
    std::fprintf(stderr, "hostile: no roaming application data folder\n");
    return 1;
  }
  const std::filesystem::path folder = roaming / "kelo-hostile";
  std::error_code error;
  if (std::filesystem::exists(folder, error)) {
    std::filesystem::remove_all(folder, error);
  } else {
    std::filesystem::create_directory(folder, error);
    if (!error) std::ofstream(folder / "handoff.log") << "handoff\n";
  }
  if (error) {
    std::fprintf(stderr, "hostile: %s\n", error.message().c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args = probe_os::arguments(argc, argv);
  if (args.size() == 5 && args[1] == "started") return child(args);
  return hostile::run_chosen_mode({
      {"leaves_children",
       [&] {
         probe_os::leave_orphan(args[0], "plain", kMarkerMs, sleep_ms);
         probe_os::leave_orphan(args[0], "detached", kMarkerMs, sleep_ms, true);
         return 0;
       }},
      {"kills_suite",
       [&] {
         if (const char* note = std::getenv("KELO_HOSTILE_HOME");
             note != nullptr && *note != '\0') {
           const char* home = std::getenv("HOME");
           std::ofstream(std::filesystem::path(note)) << (home != nullptr ? home : "") << "\n";
         }
         probe_os::leave_orphan(args[0], "plain", kMarkerMs, sleep_ms);
         const std::int64_t parent = probe_os::parent_pid();
         if (parent == 0) return 98;
         probe_os::kill_process(parent);
         // The suite's end ends this process too, where the case's job does.
         sleep_ms(60'000);
         return 0;
       }},
      {"waits_on_child",
       [&] {
         const std::int64_t pid = probe_os::leave_orphan(args[0], "plain", kMarkerMs, sleep_ms);
         const HANDLE child = ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
         if (child == nullptr) return 97;
         ::WaitForSingleObject(child, INFINITE);
         return 0;
       }},
      {"spins",
       [] {
         volatile unsigned long turns = 0;
         for (;;) turns = turns + 1;
         return 0;
       }},
      {"writes_known_folder", writes_known_folder},
  });
}
