/*
 * Turns the suite's environment variables into one SuiteOptions value and keeps the value in
 * force. Reading goes through a lookup function and only collects options and problems; nothing
 * global changes until the result is set. At start, a single problem is enough to leave the
 * options in force untouched and return an exit status. Tests can put other options in force for
 * the length of a scope.
 */
#include "options/suite_options.h"

#include <charconv>
#include <ostream>
#include <utility>

#include "platform/environment.h"
#include "platform/utf8_path.h"

namespace suite {
namespace {

SuiteOptions& options_in_force() {
  static SuiteOptions options;
  return options;
}

// A switch: on for "1"; off for unset, empty and "0".
std::optional<bool> switch_value(const std::optional<std::string>& value) {
  // Three results: true, false, and nothing for a text that is neither, which the caller reports
  // as a problem.
  if (!value || value->empty() || *value == "0") return false;
  if (*value == "1") return true;
  return std::nullopt;
}

std::string switch_problem(const char* name, const std::string& value) {
  return std::string(name) + " must be 1 (on), or 0 or empty (off), got '" + value + "'";
}

}  // namespace

ReadOptions read_suite_options(const VariableLookup& lookup) {
  ReadOptions read;
  SuiteOptions& options = read.options;

  const std::pair<const char*, bool*> switches[] = {
      {kKeepVariable, &options.keep_failed_sandboxes},
      {kInProcessVariable, &options.in_process},
  };
  for (const auto& [name, flag] : switches) {
    const std::optional<std::string> value = lookup(name);
    if (const std::optional<bool> on = switch_value(value)) {
      *flag = *on;
    } else {
      // Dereferencing is valid here: switch_value accepts an unset variable, so only one that is
      // set gets this far.
      read.problems.push_back(switch_problem(name, *value));
    }
  }

  if (const std::optional<std::string> folder = lookup(kRecordVariable);
      folder && !folder->empty()) {
    options.record_folder = platform::path_from_utf8(*folder);
  }

  if (const std::optional<std::string> value = lookup(kRunLimitVariable)) {
    const std::string_view text(*value);
    long long seconds = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    // The number must take up the whole text: "60s" stops at the s and is refused, as are "-1" and
    // "86401". A variable set to nothing is a problem here, whereas the switches and folders take
    // it as unset.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || seconds < 0 ||
        seconds > 24 * 3600) {
      read.problems.push_back(std::string(kRunLimitVariable) +
                              " must be a whole number of seconds up to 86400 (0: no ceiling), "
                              "got '" +
                              *value + "'");
    } else if (seconds == 0) {
      // Zero removes the default ceiling; leaving the field alone would keep the 60 seconds.
      options.run_ceiling.reset();
    } else {
      options.run_ceiling = std::chrono::seconds(seconds);
    }
  }

  // On unless turned off: a switch that is on by default.
  if (const std::optional<std::string> value = lookup(kConfineVariable);
      value && !value->empty() && *value != "1") {
    if (*value == "0") {
      options.confine_tool_runs = false;
    } else {
      read.problems.push_back(std::string(kConfineVariable) +
                              " must be 1 or empty (on), or 0 (off), got '" + *value + "'");
    }
  }
  if (const std::optional<std::string> folder = lookup(kWritableVariable);
      folder && !folder->empty()) {
    options.also_writable = platform::path_from_utf8(*folder);
  }
  return read;
}

// The reference is to the one stored value, so a caller that keeps it sees later changes.
const SuiteOptions& suite_options() { return options_in_force(); }

void set_suite_options(SuiteOptions options) { options_in_force() = std::move(options); }

std::optional<int> take_options_from_environment(std::ostream& errors) {
  ReadOptions read = read_suite_options(platform::environment_variable);
  if (!read.problems.empty()) {
    for (const std::string& problem : read.problems) {
      errors << "handoff_integration: " << problem << "\n";
    }
    return 2;
  }
  set_suite_options(std::move(read.options));
  return std::nullopt;
}

// The earlier options are copied before the body replaces them. Nested scopes must end in reverse
// order, or an outer scope's options would come back into force.
ScopedSuiteOptions::ScopedSuiteOptions(SuiteOptions options) : earlier_(suite_options()) {
  set_suite_options(std::move(options));
}

ScopedSuiteOptions::~ScopedSuiteOptions() { set_suite_options(std::move(earlier_)); }

}  // namespace suite
