// The environment variables the tool reads, read once at start-up.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace kelo {

struct Environment {
  // HOME (USERPROFILE on Windows): where `.claude` lies. Paths made from the
  // environment are built from its UTF-8 values.
  std::optional<std::filesystem::path> home;
  // ZIB_HOME, or `.zib` under the home: the data directory holding `keloery`.
  std::optional<std::filesystem::path> data_dir;
  // The three switches count as set only when they equal "1".
  bool trampoline_guard = false;  // ZIB_TRAMPOLINE_GUARD: never forward
  bool handoff_child = false;     // KELO_HANDOFF_CHILD: started by another copy
  bool under_wrapper = false;     // KELO_UNDER_WRAPPER: poll runs under a wrapper
  // KELO_SESSION_ID: the agent host session this run belongs to.
  std::optional<std::string> session_id;
};

// `lookup` returns a variable's value, or nullopt when it is not set. Empty
// values count as unset.
using EnvLookup = std::function<std::optional<std::string>(const char* name)>;

Environment environment_from(const EnvLookup& lookup);
Environment read_process_environment();

}  // namespace kelo
