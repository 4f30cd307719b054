// Runs a program with TMP and TEMP set to a folder it makes first, then says
// what the program left there and removes the folder:
//   with_temp_folder PARENT NAME [--pad-to N] [--record] -- PROGRAM [ARGS...]
// NAME is percent-encoded UTF-8 ("t%20mp%20%D0%B6"), so that any name gets
// through every layer between CTest and the program unchanged. --pad-to
// lengthens the name until the folder's full path is N characters long.
// --record also sets KELO_SUITE_RECORD to the folder's name followed by
// " records", next to it, and fails unless the program wrote a record there.
//
// Under Wine a value set on the Linux side does not reach a Windows
// program's TMP and TEMP; one Windows program handing them to another does.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <variant>
#include <vector>

#include "case_end/remove_tree.h"
#include "probe/probe_os.h"
#include "process/subprocess.h"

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

fs::path from_utf8(const std::string& text) {
  return fs::path(std::u8string(text.begin(), text.end()));
}

std::string utf8_of(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args = probe_os::arguments(argc, argv);
  std::size_t at = 1;
  if (args.size() < 5) {
    return say("usage: with_temp_folder PARENT NAME [--pad-to N] [--record] -- PROGRAM [ARGS...]",
               kUsageError);
  }
  const fs::path parent = from_utf8(args[at++]);
  std::string name = percent_decoded(args[at++]);
  if (name.empty()) return say("NAME is empty or badly percent-encoded", kUsageError);
  std::size_t pad_to = 0;
  if (args[at] == "--pad-to" && at + 1 < args.size()) {
    pad_to = std::strtoul(args[at + 1].c_str(), nullptr, 10);
    at += 2;
  }
  bool record = false;
  if (at < args.size() && args[at] == "--record") {
    record = true;
    ++at;
  }
  if (at >= args.size() || args[at] != "--" || at + 1 >= args.size()) {
    return say("expected -- PROGRAM after the folder", kUsageError);
  }
  ++at;

  std::error_code error;
  fs::path folder = fs::absolute(parent, error) / from_utf8(name);
  if (error) return say("cannot make " + utf8_of(parent) + " absolute: " + error.message(), 1);
  while (pad_to > 0 && folder.native().size() < pad_to) {
    folder += "l";
  }
  // The suite's own removal, not remove_all: what is left may lie deeper
  // than the library's paths reach.
  fs::path records = folder;
  records += " records";
  (void)suite::remove_tree(folder);  // what an earlier, killed run left
  (void)suite::remove_tree(records);
  fs::create_directories(folder, error);
  if (error) return say("cannot make " + utf8_of(folder) + ": " + error.message(), 1);

  suite::ProcessRequest request;
  request.program = from_utf8(args[at]);
  request.args.assign(args.begin() + static_cast<std::ptrdiff_t>(at) + 1, args.end());
  request.env_overrides = {{"TMP", utf8_of(folder)}, {"TEMP", utf8_of(folder)}};
  if (record) request.env_overrides.emplace_back("KELO_SUITE_RECORD", utf8_of(records));
  const suite::RunOutcome outcome = suite::run_process(request);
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
    left += "\n  " + utf8_of(entry.path().filename());
  }
  if (!left.empty()) {
    say("left in the temporary folder " + utf8_of(folder) + " (" +
            std::to_string(folder.native().size()) + " characters):" + left,
        0);
    if (status == 0) status = 1;
  }
  if (record) {
    int files = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(records, error)) {
      if (entry.path().extension() == ".jsonl" && entry.file_size(error) > 0) ++files;
    }
    if (files == 0) {
      say("no record written in " + utf8_of(records), 0);
      if (status == 0) status = 1;
    }
    (void)suite::remove_tree(records);
  }
  if (const std::string not_removed = suite::remove_tree(folder); !not_removed.empty()) {
    say("cannot remove the temporary folder: " + not_removed, 0);
    if (status == 0) status = 1;
  }
  say("the program ran with TMP and TEMP set to " + utf8_of(folder) + " (" +
          std::to_string(folder.native().size()) + " characters) and exited with " +
          std::to_string(run.exit_code),
      0);
  return status;
}
