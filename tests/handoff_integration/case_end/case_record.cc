#include "case_end/case_record.h"

#include <exception>
#include <fstream>
#include <iostream>
#include <utility>
#include <variant>

#include "case_end/case_processes.h"
#include "case_end/remove_tree.h"
#include "case_end/repro.h"
#include "options/suite_options.h"
#include "process/subprocess.h"
#include "text/text.h"

namespace suite {
namespace {

// Writes `bytes` to `file`; returns an error text or empty.
std::string write_bytes(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (out) out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes, so a write that fails only then, as on a full disk, still shows in the
  // stream's state below.
  if (out) out.close();
  return out ? std::string() : "cannot write " + path_text(file);
}

// One stream of a run under its repro line: "    stderr: empty", or its
// size and its text (shown_stream) with each line behind "    | ".
std::string shown_run_stream(std::string_view name, const std::string& bytes) {
  std::string text = "    " + std::string(name);
  if (bytes.empty()) return text + ": empty\n";
  // The size is that of the raw bytes, before lossy_text and the display limit change what is
  // shown.
  text += ", " + std::to_string(bytes.size()) + " bytes:\n    | ";
  for (const char c : shown_stream(lossy_text(bytes), kRunStreamLimit)) {
    text += c;
    if (c == '\n') text += "    | ";
  }
  // Text that ends in a line break leaves one prefix too many, 6 characters long; "a\n" would
  // otherwise end with an empty "    | " line.
  if (text.ends_with("    | ")) text.resize(text.size() - 6);
  if (!text.ends_with('\n')) text += '\n';
  return text;
}

}  // namespace

void CaseRecord::case_begins(const CurrentCase& /*now*/) {
  runs_.clear();
  dirs_.clear();
  finished_ = false;
  begin_case_processes();
}

void CaseRecord::case_ends(const CaseResult& result) {
  // A directory made after finish() is still the case's to remove.
  if (!finished_ || !dirs_.empty()) {
    finished_ = false;
    finish_unreported(result.outcome == CaseOutcome::kFailed);
  }
  runs_.clear();
}

void CaseRecord::finish_unreported(bool failed) {
  const Ending ending = finish(failed);
  std::cout << ending.notes;
  for (const std::string& error : ending.removal_errors) {
    std::cout << "sandbox not removed: " << error << "\n";
  }
  std::cout.flush();
}

void CaseRecord::sandbox_made(const std::filesystem::path& sandbox) {
  if (current_case()) dirs_.push_back(sandbox);
}

CaseRecord::Ending CaseRecord::finish(bool failed) {
  Ending ending;
  if (finished_) return ending;
  finished_ = true;
  // Each step on its own: one that throws must not keep the next from
  // running, or the case would leave processes or sandboxes without a word.
  try {
    ending.notes += leftover_lines(end_case_processes(), "still running at the end of the case");
  } catch (const std::exception& e) {
    ending.notes += std::string("cannot end the case's processes: ") + e.what() + "\n";
  }
  // The last made first, as their handles were dropped.
  const std::vector<std::filesystem::path> dirs(dirs_.rbegin(), dirs_.rend());
  dirs_.clear();
  const bool keep = failed && suite_options().keep_failed_sandboxes;
  if (!keep) {
    for (const std::filesystem::path& dir : dirs) {
      try {
        if (std::string error = remove_tree(dir); !error.empty()) {
          ending.removal_errors.push_back(std::move(error));
        } else {
          announce_sandbox_gone(dir);
        }
      } catch (const std::exception& e) {
        ending.removal_errors.push_back(path_text(dir) + ": " + e.what());
      }
    }
  }
  // A sandbox left behind fails the case: from here it explains itself
  // like any other failing case.
  failed = failed || !ending.removal_errors.empty();
  if (failed && suite_options().keep_failed_sandboxes) {
    std::vector<std::filesystem::path> left;
    for (const std::filesystem::path& dir : dirs) {
      std::error_code ignored;
      if (std::filesystem::exists(std::filesystem::symlink_status(dir, ignored))) {
        left.push_back(dir);
      }
    }
    keep_dirs(left, ending);
  }
  if (failed && !runs_.empty()) {
    ending.notes += kReproHeading;
    for (std::size_t i = 0; i < runs_.size(); ++i) {
      ending.notes +=
          "  " +
          repro_line(runs_[i].request, static_cast<int>(i + 1), runs_[i].ended, runs_[i].duration) +
          "\n" + runs_[i].shown;
    }
  }
  return ending;
}

void CaseRecord::keep_dirs(const std::vector<std::filesystem::path>& dirs, Ending& ending) const {
  if (dirs.empty()) return;
  for (const std::filesystem::path& dir : dirs) {
    ending.notes += "kept (" + std::string(kKeepVariable) + "=1): " + path_text(dir) + "\n";
    announce_sandbox_gone(dir);  // kept: not the supervisor's to remove
  }
  for (std::size_t i = 0; i < runs_.size(); ++i) {
    const Run& run = runs_[i];
    // Into the home the run used, when the case kept it; else the first
    // kept directory.
    std::filesystem::path dir = dirs.front();
    const std::string home = home_of(run.request);
    for (const std::filesystem::path& kept : dirs) {
      if (path_env_value(kept) == home) dir = kept;
    }
    const std::string stem = "kelo-suite-run-" + std::to_string(i + 1);
    std::string error = write_bytes(dir / (stem + ".stdout"), run.stdout_bytes);
    if (error.empty()) error = write_bytes(dir / (stem + ".stderr"), run.stderr_bytes);
    ending.notes += "run " + std::to_string(i + 1) + " output: " + path_text(dir / stem) +
                    ".stdout and .stderr" + (run.cut ? " (cut at the capture limit)" : "") +
                    (error.empty() ? "" : " (" + error + ")") + "\n";
  }
}

void CaseRecord::run_ended(const RunEnded& ended) {
  if (!current_case()) return;
  Run run;
  run.request = ended.request;
  run.duration = ended.duration;
  run.ended = run_ending(ended.outcome);
  if (const auto* result = std::get_if<ToolRun>(&ended.outcome)) {
    run.shown = shown_run_stream("stderr", result->stderr_bytes) +
                shown_run_stream("stdout", result->stdout_bytes);
    for (const LeftoverProcess& left : result->left_running) {
      // Pid 0: a system that cannot say which process it is.
      run.shown += "    left running: " +
                   (left.pid != 0 ? "pid " + std::to_string(left.pid) + ": " : std::string()) +
                   printable_line(left.command_line) + "\n";
    }
    if (suite_options().keep_failed_sandboxes) {
      run.stdout_bytes = result->stdout_bytes;
      run.stderr_bytes = result->stderr_bytes;
      run.cut = result->stdout_cut || result->stderr_cut;
    }
  }
  runs_.push_back(std::move(run));
}

}  // namespace suite
