#include "record/case_recording.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "options/suite_options.h"
#include "record/machine_speed.h"
#include "record/run_line.h"
#include "record/sandbox_labels.h"
#include "record/sandbox_listing.h"
#include "record/tool_identity.h"
#include "text/text.h"

namespace suite {
namespace {

namespace fs = std::filesystem;

const fs::path& temporary_folder() {
  static const fs::path folder = [] {
    std::error_code error;
    fs::path path = fs::temp_directory_path(error);
    return error ? fs::path() : fs::absolute(path, error);
  }();
  return folder;
}

}  // namespace

struct CaseRecorder::CaseFile {
  std::string name;  // the case's
  fs::path path;
  std::ofstream out;
  std::vector<fs::path> folders;
  std::vector<std::string> homes;  // the HOME of each earlier run
  int runs = 0;
  double machine_ms = 0;  // machine_speed_ms() as the case began
};

namespace {

// The names for a run whose HOME is `home`, with the folders it lists.
PathPlaceholders placeholders_for(const CaseRecorder::CaseFile& file, const fs::path& tool,
                                  const std::string& home, std::vector<LabelledFolder>& folders) {
  folders = label_sandbox_folders(file.folders, home, file.homes);
  PathPlaceholders placeholders;
  for (const LabelledFolder& folder : folders) {
    placeholders.add(folder.folder, folder.label);
  }
  if (!home.empty()) {
    placeholders.add(path_from_utf8(home), "{home}");
  }
  placeholders.add(tool, "{tool}");
  placeholders.add(tool.parent_path(), "{tool-dir}");
  if (!temporary_folder().empty()) {
    placeholders.add(temporary_folder(), "{tmp}");
  }
  return placeholders;
}

// A record asked for and not written fails the case: a comparison made
// later from a folder with missing lines would report runs as missing, or,
// with every case's file missing, nothing at all.
void write_line(CaseRecorder::CaseFile& file, const nlohmann::ordered_json& line) {
  // Flushed at once: a suite killed after this run still leaves its line.
  file.out << line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n'
           << std::flush;
  if (!file.out) {
    ADD_FAILURE() << kRecordVariable << ": cannot write " << path_text(file.path);
  }
}

const char* outcome_text(CaseOutcome outcome) {
  switch (outcome) {
    case CaseOutcome::kSkipped:
      return "skipped";
    case CaseOutcome::kFailed:
      return "failed";
    case CaseOutcome::kPassed:
      break;
  }
  return "passed";
}

}  // namespace

CaseRecorder::CaseRecorder(fs::path tool) : tool_(std::move(tool)) {}

CaseRecorder::~CaseRecorder() = default;

void CaseRecorder::case_begins(const CurrentCase& now) {
  const fs::path path = *suite_options().record_folder / (now.name + ".jsonl");
  auto file = std::make_unique<CaseFile>();
  file->name = now.name;
  file->path = path;
  file->out.open(path, std::ios::binary | std::ios::trunc);
  if (!file->out) {
    ADD_FAILURE() << kRecordVariable << ": cannot write " << path_text(path);
    file.reset();
  } else {
    file->machine_ms = machine_speed_ms();
  }
  const std::lock_guard lock(mutex_);
  case_ = std::move(file);
}

void CaseRecorder::case_ends(const CaseResult& result) {
  const std::lock_guard lock(mutex_);
  if (!case_) {
    return;
  }
  const std::string home = case_->homes.empty() ? std::string() : case_->homes.back();
  std::vector<LabelledFolder> folders;
  const PathPlaceholders placeholders = placeholders_for(*case_, tool_, home, folders);
  write_line(*case_, {{"case", case_->name},
                      {"outcome", outcome_text(result.outcome)},
                      {"message", lossy_text(placeholders.apply(result.message))},
                      {"machine_ms", case_->machine_ms},
                      {"suite", suite_version()}});
  case_.reset();
}

std::unique_ptr<CaseRecorder> recorder_if_asked(const fs::path& tool) {
  if (!suite_options().record_folder) {
    return nullptr;
  }
  std::error_code error;
  fs::create_directories(*suite_options().record_folder, error);
  if (error) {
    // Said once here; every case then fails on its file.
    std::cerr << kRecordVariable << ": " << describe_error(error, *suite_options().record_folder)
              << "\n";
  }
  return std::make_unique<CaseRecorder>(tool);
}

void CaseRecorder::sandbox_made(const fs::path& folder) {
  const std::lock_guard lock(mutex_);
  if (case_) {
    case_->folders.push_back(folder);
  }
}

void CaseRecorder::run_ended(const RunEnded& run) {
  const std::lock_guard lock(mutex_);
  if (!case_) {
    return;
  }
  const std::string home = home_of(run.request);
  std::vector<LabelledFolder> folders;
  const PathPlaceholders placeholders = placeholders_for(*case_, tool_, home, folders);
  const std::optional<KnownFile> tool = KnownFile{tool_, "{tool}"};
  nlohmann::ordered_json sandbox = nlohmann::ordered_json::array();
  for (const LabelledFolder& folder : folders) {
    if (folder.listed) {
      sandbox.push_back(list_sandbox_folder(folder.folder, folder.label, placeholders, tool));
    }
  }
  nlohmann::ordered_json line = run_record(++case_->runs, run.request, run.outcome, run.duration,
                                           placeholders, std::move(sandbox));
  line["suite"] = suite_version();
  write_line(*case_, line);
  if (!home.empty()) {
    case_->homes.push_back(home);
  }
}

}  // namespace suite
