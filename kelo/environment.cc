/*
 * Builds an Environment from whatever lookup it is given, resolving the home first because the
 * data directory falls back to `.zib` under it.
 */
#include "kelo/environment.h"

#include "kelo/platform.h"
#include "kelo/utf8_path.h"

namespace kelo {
namespace {

std::optional<std::string> non_empty(const EnvLookup& lookup, const char* name) {
  std::optional<std::string> value = lookup(name);
  if (value && value->empty()) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

Environment environment_from(const EnvLookup& lookup) {
  Environment env;
  if (auto home = non_empty(lookup, home_variable())) {
    env.home = path_from_utf8(*home);
  }
  // An empty ZIB_HOME also takes the fallback: with a home of /h it gives /h/.zib. With neither,
  // `data_dir` stays unset.
  if (auto data = non_empty(lookup, "ZIB_HOME")) {
    env.data_dir = path_from_utf8(*data);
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

Environment read_process_environment() { return environment_from(environment_variable); }

}  // namespace kelo
