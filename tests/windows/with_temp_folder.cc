// Runs a program with TMP and TEMP set to a folder it makes first, then says
// what the program left there and removes the folder:
//   with_temp_folder PARENT NAME [--pad-to N] [--record] [--canary] -- PROGRAM [ARGS...]
// NAME is percent-encoded UTF-8 ("t%20mp%20%D0%B6"), so that any name gets
// through every layer between CTest and the program unchanged. --pad-to
// lengthens the name until the folder's full path is N characters long.
// --record also sets KELO_SUITE_RECORD to the folder's name followed by
// " records", next to it, and fails unless the program wrote a record there.
// --canary runs the program as a user whose profile is a canary (the
// folder's name followed by " profile", canary_home.h): USERPROFILE, APPDATA
// and LOCALAPPDATA point there, and the run fails if the profile changed in
// any byte or name, or if a process the program started still runs after
// it ended (every process it starts is in a job of this program's).
//
// Under Wine a value set on the Linux side does not reach a Windows
// program's TMP and TEMP; one Windows program handing them to another does.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <variant>
#include <vector>

#include "canary_home.h"
#include "case_end/remove_tree.h"
#include "probe/probe_os.h"
#include "process/process_table.h"
#include "process/subprocess.h"
#include "record/record_option.h"
#include "text.h"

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
  std::optional<canary::CanaryHome> canary_home;
  std::string job_error;
  const std::optional<suite::Job> job = suite::Job::create(job_error);
  if (with_canary) {
    std::string plant_error;
    canary_home = canary::CanaryHome::plant(profile, plant_error);
    if (!plant_error.empty()) return say(plant_error, 1);
    for (auto& variable : canary_home->variables()) request.env_overrides.push_back(variable);
    if (!job) return say("cannot create a job object: " + job_error, 1);
    suite::set_enclosing_job(&*job);
  }
  const suite::RunOutcome outcome = suite::run_process(request);
  suite::set_enclosing_job(nullptr);
  if (const auto* start_error = std::get_if<suite::StartError>(&outcome)) {
    (void)suite::remove_tree(folder);
    return say(start_error->description, 1);
  }
  const suite::ToolRun& run = std::get<suite::ToolRun>(outcome);
  probe_os::write_all(1, run.stdout_bytes);
  probe_os::write_all(2, run.stderr_bytes);

  int status = run.exit_code;
  std::string left;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    left += "\n  " + suite::path_env_value(entry.path().filename());
  }
  if (!left.empty()) {
    say("left in the temporary folder " + suite::path_env_value(folder) + " (" +
            std::to_string(folder.native().size()) + " characters):" + left,
        0);
    if (status == 0) status = 1;
  }
  if (canary_home) {
    if (const std::string changes = canary_home->changes(); !changes.empty()) {
      say("the canary profile " + suite::path_env_value(profile) + " was changed:" + changes, 0);
      if (status == 0) status = 1;
    }
    for (const suite::LeftoverProcess& process : job->running()) {
      say("still running after the program ended: pid " + std::to_string(process.pid) + ": " +
              process.command_line,
          0);
      if (status == 0) status = 1;
    }
    job->terminate_and_wait(1, 5000);
    (void)suite::remove_tree(profile);
  }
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
          std::to_string(run.exit_code),
      0);
  return status;
}
