#include "case_end/repro.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <variant>
#include <vector>

#include "case_end/repro_powershell.h"
#include "process/subprocess.h"
#include "text/text.h"

namespace suite {
namespace {

bool plain_shell_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("_@%+=:,./-").find(c) != std::string_view::npos;
}

}  // namespace

std::string shell_word(std::string_view text) {
  bool plain = !text.empty();
  for (char c : text) plain = plain && plain_shell_char(c);
  if (plain) return std::string(text);
  return quoted_word(text);
}

std::string quoted_word(std::string_view text) {
  if (printable_line(text) != text) {
    // ANSI-C quoting: every byte that printable_line() would escape is
    // written as \xNN, so nothing in the line drives a terminal.
    static constexpr char kHex[] = "0123456789abcdef";
    std::string word = "$'";
    for (const char c : text) {
      const auto byte = static_cast<unsigned char>(c);
      if (c == '\\' || c == '\'') {
        word += '\\';
        word += c;
      } else if (byte < 0x20 || byte >= 0x7F) {
        word += {'\\', 'x', kHex[byte >> 4], kHex[byte & 0xF]};
      } else {
        word += c;
      }
    }
    return word + "'";
  }
  std::string word = "'";
  for (char c : text) {
    if (c == '\'') {
      word += "'\\''";
    } else {
      word += c;
    }
  }
  word += '\'';
  return word;
}

std::string repro_command(const ProcessRequest& request) {
#ifdef _WIN32
  return powershell_command(request);
#endif
  std::vector<std::pair<std::string, std::string>> overrides;
  for (const auto& override_entry : request.env_overrides) {
    const auto& [name, value] = override_entry;
    // Compares through the pair itself: clang 14 cannot capture a structured binding.
    auto same = [&](const auto& entry) { return entry.first == override_entry.first; };
    if (auto it = std::find_if(overrides.begin(), overrides.end(), same); it != overrides.end()) {
      it->second = value;
    } else {
      overrides.emplace_back(name, value);
    }
  }
  // Assignments in front of the command, not env(1): env takes every word
  // with a '=' for one, a program path such as /tmp/a=b/kelo included. The
  // program is always quoted, so that no shell reads it as an assignment.
  std::string line;
  for (const auto& [name, value] : overrides) line += name + "=" + shell_word(value) + ' ';
  line += quoted_word(path_env_value(request.program));
  for (const std::string& arg : request.args) line += ' ' + shell_word(arg);
  line += " </dev/null";
  return line;
}

std::string run_ending(const RunOutcome& outcome) {
  if (const auto* error = std::get_if<StartError>(&outcome)) {
    return "did not start: " + error->description;
  }
  const ToolRun& result = std::get<ToolRun>(outcome);
  std::string ended =
      (result.timed_out ? "killed at its time limit, " : "") + exit_report(result.exit_code).text;
  if (!result.stopped_by.empty()) {
    ended += " (stopped by " + result.stopped_by + ", never continued)";
  }
  return ended;
}

std::string repro_line(const ProcessRequest& request, int number, std::string_view ended,
                       std::chrono::nanoseconds duration) {
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.3f", std::chrono::duration<double>(duration).count());
  std::string line = repro_command(request);
  line += "  # run " + std::to_string(number) + ": ";
  // A newline in the description would end the comment and run the rest.
  line += printable_line(ended);
  line += " after " + std::string(seconds) + " s";
  return line;
}

std::string leftover_lines(const std::vector<LeftoverProcess>& processes, std::string_view when) {
  std::string lines;
  for (const LeftoverProcess& process : processes) {
    lines += std::string(when) + (process.not_ended.empty() ? ", killed" : ", could not end") +
             ": pid " + std::to_string(process.pid) + ": " + printable_line(process.command_line);
    if (!process.not_ended.empty()) lines += " (" + printable_line(process.not_ended) + ")";
    lines += "\n";
  }
  return lines;
}

}  // namespace suite
