// Runs a program with TMP and TEMP set to a folder it makes first, then says
// what the program left there and removes the folder:
//   with_temp_folder PARENT NAME [--pad-to N] [--record] [--canary] -- PROGRAM [ARGS...]
// NAME is percent-encoded UTF-8 ("t%20mp%20%D0%B6"), so that any name gets
// through every layer between CTest and the program unchanged. --pad-to
// lengthens the name until the folder's full path is N characters long.
// --record also sets KELO_SUITE_RECORD to the folder's name followed by
// " records", next to it, and fails unless the program wrote a record there.
// --canary runs the program as a user whose profile is a canary home (the
// folder's name followed by " profile", tests/canary): USERPROFILE, APPDATA
// and LOCALAPPDATA point there, and the run fails if the profile changed in
// any byte or name, if the real profile's entries for the tool changed (a
// program that asks Windows for its known folders writes there: canary.h),
// or if a process the program started still runs after it ended (every
// process it starts is in a job of this program's). With or
// without it, the run fails if anything is left in the temporary folder.
//
// Under Wine a value set on the Linux side does not reach a Windows
// program's TMP and TEMP; one Windows program handing them to another does.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <variant>
#include <vector>

#include "canary.h"
#include "canary_platform.h"
#include "case_end/remove_tree.h"
#include "options/suite_options.h"
#include "probe/probe_os.h"
#include "process/process_table.h"
#include "process/subprocess.h"
#include "text/text.h"

namespace {

namespace fs = std::filesystem;

constexpr int kUsageError = 2;

int say(const std::string& text, int status) {
  probe_os::write_all(2, "with_temp_folder: " + text + "\n");
  return status;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Empty when `encoded` holds a '%' not followed by two hex digits.
std::string percent_decoded(const std::string& encoded) {
  std::string text;
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    if (encoded[i] != '%') {
      text += encoded[i];
      continue;
    }
    const int high = i + 2 < encoded.size() ? hex_digit(encoded[i + 1]) : -1;
    const int low = high >= 0 ? hex_digit(encoded[i + 2]) : -1;
    if (low < 0) return {};
    text += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args = probe_os::arguments(argc, argv);
  std::size_t at = 1;
  if (args.size() < 5) {
    return say(
        "usage: with_temp_folder PARENT NAME [--pad-to N] [--record] [--canary] -- PROGRAM "
        "[ARGS...]",
        kUsageError);
  }
  const fs::path parent = suite::path_from_utf8(args[at++]);
  std::string name = percent_decoded(args[at++]);
  if (name.empty()) return say("NAME is empty or badly percent-encoded", kUsageError);
  std::size_t pad_to = 0;
  bool record = false;
  bool with_canary = false;
  for (; at < args.size() && args[at] != "--"; ++at) {
    if (args[at] == "--pad-to" && at + 1 < args.size()) {
      pad_to = std::strtoul(args[++at].c_str(), nullptr, 10);
    } else if (args[at] == "--record") {
      record = true;
    } else if (args[at] == "--canary") {
      with_canary = true;
    } else {
      return say("unknown option " + args[at], kUsageError);
    }
  }
  if (at >= args.size() || args[at] != "--" || at + 1 >= args.size()) {
    return say("expected -- PROGRAM after the folder", kUsageError);
  }
  ++at;

  std::error_code error;
  fs::path folder = fs::absolute(parent, error) / suite::path_from_utf8(name);
  if (error)
    return say("cannot make " + suite::path_env_value(parent) + " absolute: " + error.message(), 1);
  while (pad_to > 0 && folder.native().size() < pad_to) {
    folder += "l";
  }
  // The suite's own removal, not remove_all: what is left may lie deeper
  // than the library's paths reach.
  fs::path records = folder;
  records += " records";
  fs::path profile = folder;
  profile += " profile";
  (void)suite::remove_tree(folder);  // what an earlier, killed run left
  (void)suite::remove_tree(records);
  (void)suite::remove_tree(profile);
  fs::create_directories(folder, error);
  if (error) return say("cannot make " + suite::path_env_value(folder) + ": " + error.message(), 1);

  suite::ProcessRequest request;
  request.program = suite::path_from_utf8(args[at]);
  request.args.assign(args.begin() + static_cast<std::ptrdiff_t>(at) + 1, args.end());
  request.env_overrides = {{"TMP", suite::path_env_value(folder)},
                           {"TEMP", suite::path_env_value(folder)}};
  if (record)
    request.env_overrides.emplace_back(suite::kRecordVariable, suite::path_env_value(records));
  std::optional<canary::Snapshot> planted;
  canary::Snapshot profile_before;
  std::unique_ptr<canary::ProcessWatch> watch;
  if (with_canary) {
    profile_before = canary::real_profile_entries();
    std::string canary_error;
    planted = canary::plant({profile, folder}, canary_error);
    if (!planted) return say(canary_error, 1);
    request.env_overrides.insert(
        request.env_overrides.end(),
        {{"USERPROFILE", suite::path_env_value(profile)},
         {"APPDATA", suite::path_env_value(profile / "AppData" / "Roaming")},
         {"LOCALAPPDATA", suite::path_env_value(profile / "AppData" / "Local")}});
    watch = canary::ProcessWatch::start(folder, {}, canary_error);
    if (!watch) return say(canary_error, 1);
  }
  const suite::RunOutcome outcome = suite::run_process(request);
  if (const auto* start_error = std::get_if<suite::StartError>(&outcome)) {
    (void)suite::remove_tree(folder);
    return say(start_error->description, 1);
  }
  const suite::ToolRun& run = std::get<suite::ToolRun>(outcome);
  probe_os::write_all(1, run.stdout_bytes);
  probe_os::write_all(2, run.stderr_bytes);

  int status = run.exit_code;
  std::string faults =
      planted ? canary::home_check(profile, *planted) + canary::real_profile_check(profile_before)
              : std::string();
  faults += canary::tmp_check(folder);
  if (watch) {
    std::string why;
    faults += canary::process_check(watch->still_running(why), why);
    watch.reset();  // ends what still runs
  }
  if (!faults.empty()) {
    probe_os::write_all(2, faults);
    if (status == 0) status = 1;
  }
  if (planted) (void)suite::remove_tree(profile);
  if (record) {
    int files = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(records, error)) {
      if (entry.path().extension() == ".jsonl" && entry.file_size(error) > 0) ++files;
    }
    if (files == 0) {
      say("no record written in " + suite::path_env_value(records), 0);
      if (status == 0) status = 1;
    }
    (void)suite::remove_tree(records);
  }
  if (const std::string not_removed = suite::remove_tree(folder); !not_removed.empty()) {
    say("cannot remove the temporary folder: " + not_removed, 0);
    if (status == 0) status = 1;
  }
  say("the program ran with TMP and TEMP set to " + suite::path_env_value(folder) + " (" +
          std::to_string(folder.native().size()) + " characters) and exited with " +
          suite::exit_report(run.exit_code).code,
      0);
  return status;
}
