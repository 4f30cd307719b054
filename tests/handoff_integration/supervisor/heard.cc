/*
 * Rebuilds the worker's state from its report stream, then turns that state into the closing
 * account and the cleanup. Bytes pass through a buffer that releases whole lines, and each line's
 * first letter picks the field it updates. The free functions only read the result, so they belong
 * after the last bytes have been taken.
 */
#include "supervisor/heard.h"

#include <filesystem>

#include "case_end/remove_tree.h"
#include "case_end/repro.h"
#include "text/text.h"

namespace suite {

void Heard::take(std::string_view bytes) {
  pending_.append(bytes);
  for (std::size_t end; (end = pending_.find('\n')) != std::string::npos;) {
    // The view points into pending_, so the line must be handled before the erase below.
    hear(std::string_view(pending_).substr(0, end));
    pending_.erase(0, end + 1);
  }
}

void Heard::hear(std::string_view line) {
  if (line.size() < 2) return;
  // The escapes of tell_supervisor: "\\" and "\n".
  std::string text;
  // Starts past the letter and its space. An escaped pair is consumed together: two backslashes
  // then n give one backslash and a plain n, not a line break.
  for (std::size_t i = 2; i < line.size(); ++i) {
    if (line[i] == '\\' && i + 1 < line.size()) {
      ++i;
      text += line[i] == 'n' ? '\n' : line[i];
    } else {
      text += line[i];
    }
  }
  switch (line[0]) {
    case 'C':
      current_case = text;
      // Sandboxes are kept across cases; only an X line drops one.
      runs.clear();
      last_run_open = false;
      break;
    case 'B':
      // A placeholder until its R line arrives; with two runs listed it is numbered 3.
      runs.push_back(text + "  # run " + std::to_string(runs.size() + 1) +
                     ": still running when the suite was ended");
      last_run_open = true;
      break;
    case 'R':
      // Without an open run, popping would lose a finished one.
      if (last_run_open) runs.pop_back();
      runs.push_back(text);
      last_run_open = false;
      break;
    case 'S':
      sandboxes.insert(text);
      break;
    case 'X':
      sandboxes.erase(text);
      break;
    case 'E':
      ended = true;
      break;
    default:
      break;
  }
}

std::string ended_account(const Heard& heard, std::string_view what) {
  std::string said = "\nthe suite was ended by " + std::string(what);
  said += " during " + (heard.current_case.empty() ? "its start" : heard.current_case) + "\n";
  if (!heard.runs.empty()) {
    said += kReproHeading;
    for (const std::string& run : heard.runs) said += "  " + run + "\n";
  }
  return said;
}

std::string killed_lines(const std::vector<LeftoverProcess>& killed) {
  return leftover_lines(killed, "still running after the suite ended");
}

std::string remove_sandboxes(const Heard& heard) {
  std::string said;
  for (const std::string& sandbox : heard.sandboxes) {
    // The worker reports a path as its native bytes on POSIX and as UTF-8
    // on Windows, which is what a path made from UTF-8 reads on each.
    const std::filesystem::path path = path_from_utf8(sandbox);
    std::error_code error;
    // Asked before the removal, which would erase the difference between removed and already gone.
    // A dangling symlink still counts as existing.
    const bool existed = std::filesystem::exists(std::filesystem::symlink_status(path, error));
    if (const std::string problem = remove_tree(path); !problem.empty()) {
      said += "sandbox not removed: " + problem + "\n";
    } else if (existed) {
      said += "sandbox removed: " + printable_line(path_text(path)) + "\n";
    } else if (error && error != std::errc::no_such_file_or_directory) {
      said +=
          "sandbox not removed: " + printable_line(path_text(path)) + ": " + error.message() + "\n";
    } else {
      said += "sandbox already gone: " + printable_line(path_text(path)) + "\n";
    }
  }
  return said;
}

}  // namespace suite
