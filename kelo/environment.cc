#include "kelo/environment.h"

#include <cstdlib>

namespace kelo {
namespace {

#ifdef _WIN32
constexpr const char* kHomeVariable = "USERPROFILE";
#else
constexpr const char* kHomeVariable = "HOME";
#endif

std::optional<std::string> non_empty(const EnvLookup& lookup, const char* name) {
  std::optional<std::string> value = lookup(name);
  if (value && value->empty()) {
    return std::nullopt;
  }
  return value;
}

std::filesystem::path as_path(const std::string& utf8) {
  return std::filesystem::path(
      std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

}  // namespace

Environment environment_from(const EnvLookup& lookup) {
  Environment env;
  if (auto home = non_empty(lookup, kHomeVariable)) {
    env.home = as_path(*home);
  }
  if (auto data = non_empty(lookup, "ZIB_HOME")) {
    env.data_dir = as_path(*data);
  } else if (env.home) {
    env.data_dir = *env.home / ".zib";
  }
  const auto is_set = [&](const char* name) {
    return lookup(name) == std::optional<std::string>("1");
  };
  env.trampoline_guard = is_set("ZIB_TRAMPOLINE_GUARD");
  env.handoff_child = is_set("KELO_HANDOFF_CHILD");
  env.under_wrapper = is_set("KELO_UNDER_WRAPPER");
  env.session_id = non_empty(lookup, "KELO_SESSION_ID");
  return env;
}

Environment read_process_environment() {
  return environment_from([](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    if (value == nullptr) {
      return std::nullopt;
    }
    return std::string(value);
  });
}

}  // namespace kelo
