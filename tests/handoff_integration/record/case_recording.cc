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

#include "kelo_bin.h"
#include "options/suite_options.h"
#include "record/run_line.h"
#include "record/sandbox_labels.h"
#include "record/sandbox_listing.h"
#include "text.h"

#ifndef KELO_SUITE_VERSION
#error "KELO_SUITE_VERSION must name the suite's version"
#endif

namespace suite {
namespace {

// Every line says which suite wrote it, so that records of two versions of
// the suite are not taken for two builds of the tool.
constexpr const char* kSuiteVersion = KELO_SUITE_VERSION;

namespace fs = std::filesystem;

// The running case's record file and what its runs need to be written.
struct CaseFile {
  fs::path path;
  std::ofstream out;
  std::vector<fs::path> folders;
  std::vector<std::string> homes;  // the HOME of each earlier run
  int runs = 0;
};

// Cases run one at a time in a suite process; the lock only guards against
// a helper thread that starts a run of its own.
std::mutex g_mutex;
std::unique_ptr<CaseFile> g_case;

const fs::path& temporary_folder() {
  static const fs::path folder = [] {
    std::error_code error;
    fs::path path = fs::temp_directory_path(error);
    return error ? fs::path() : fs::absolute(path, error);
  }();
  return folder;
}

// The names for a run whose HOME is `home`, with the folders it lists.
PathPlaceholders placeholders_for(const CaseFile& file, const std::string& home,
                                  std::vector<LabelledFolder>& folders) {
  folders = label_sandbox_folders(file.folders, home, file.homes);
  PathPlaceholders placeholders;
  for (const LabelledFolder& folder : folders) {
    placeholders.add(folder.folder, folder.label);
  }
  if (!home.empty()) {
    placeholders.add(path_from_utf8(home), "{home}");
  }
  placeholders.add(kelo_bin(), "{tool}");
  placeholders.add(kelo_bin().parent_path(), "{tool-dir}");
  if (!temporary_folder().empty()) {
    placeholders.add(temporary_folder(), "{tmp}");
  }
  return placeholders;
}

// A record asked for and not written fails the case: a comparison made
// later from a folder with missing lines would report runs as missing, or,
// with every case's file missing, nothing at all.
void write_line(CaseFile& file, const nlohmann::ordered_json& line) {
  // Flushed at once: a suite killed after this run still leaves its line.
  file.out << line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n'
           << std::flush;
  if (!file.out) {
    ADD_FAILURE() << kRecordVariable << ": cannot write " << path_text(file.path);
  }
}

std::string outcome_of(const testing::TestResult& result) {
  if (result.Skipped()) {
    return "skipped";
  }
  return result.Failed() ? "failed" : "passed";
}

std::string message_of(const testing::TestResult& result) {
  std::string message;
  for (int i = 0; i < result.total_part_count(); ++i) {
    const testing::TestPartResult& part = result.GetTestPartResult(i);
    if (!part.failed() && !part.skipped()) {
      continue;
    }
    if (!message.empty()) {
      message += "\n";
    }
    message += part.message();
  }
  return message;
}

class RecordingListener : public testing::EmptyTestEventListener {
 public:
  void OnTestStart(const testing::TestInfo& info) override {
    const fs::path path = *suite_options().record_folder / (std::string(info.name()) + ".jsonl");
    auto file = std::make_unique<CaseFile>();
    file->path = path;
    file->out.open(path, std::ios::binary | std::ios::trunc);
    if (!file->out) {
      ADD_FAILURE() << kRecordVariable << ": cannot write " << path_text(path);
      file.reset();
    }
    const std::lock_guard lock(g_mutex);
    g_case = std::move(file);
  }

  void OnTestEnd(const testing::TestInfo& info) override {
    const std::lock_guard lock(g_mutex);
    if (!g_case) {
      return;
    }
    const std::string home = g_case->homes.empty() ? std::string() : g_case->homes.back();
    std::vector<LabelledFolder> folders;
    const PathPlaceholders placeholders = placeholders_for(*g_case, home, folders);
    const testing::TestResult& result = *info.result();
    write_line(*g_case, {{"case", info.name()},
                         {"outcome", outcome_of(result)},
                         {"message", lossy_text(placeholders.apply(message_of(result)))},
                         {"suite", kSuiteVersion}});
    g_case.reset();
  }
};

}  // namespace

std::string home_of(const ProcessRequest& request) {
  std::string home;
  for (const auto& [name, value] : request.env_overrides) {
    if (name == "HOME") home = value;
  }
  return home;
}

void record_cases_if_asked() {
  if (!suite_options().record_folder) {
    return;
  }
  std::error_code error;
  fs::create_directories(*suite_options().record_folder, error);
  if (error) {
    // Said once here; every case then fails on its file.
    std::cerr << kRecordVariable << ": " << describe_error(error, *suite_options().record_folder)
              << "\n";
  }
  testing::UnitTest::GetInstance()->listeners().Append(new RecordingListener);
}

void note_sandbox_folder(const fs::path& folder) {
  if (!suite_options().record_folder) {
    return;
  }
  const std::lock_guard lock(g_mutex);
  if (g_case) {
    g_case->folders.push_back(folder);
  }
}

void record_tool_run(const ProcessRequest& request, const RunOutcome& outcome,
                     std::chrono::nanoseconds duration) {
  if (!suite_options().record_folder) {
    return;
  }
  const std::lock_guard lock(g_mutex);
  if (!g_case) {
    return;
  }
  const std::string home = home_of(request);
  std::vector<LabelledFolder> folders;
  const PathPlaceholders placeholders = placeholders_for(*g_case, home, folders);
  const std::optional<KnownFile> tool = KnownFile{kelo_bin(), "{tool}"};
  nlohmann::ordered_json sandbox = nlohmann::ordered_json::array();
  for (const LabelledFolder& folder : folders) {
    if (folder.listed) {
      sandbox.push_back(list_sandbox_folder(folder.folder, folder.label, placeholders, tool));
    }
  }
  nlohmann::ordered_json line =
      run_record(++g_case->runs, request, outcome, duration, placeholders, std::move(sandbox));
  line["suite"] = kSuiteVersion;
  write_line(*g_case, line);
  if (!home.empty()) {
    g_case->homes.push_back(home);
  }
}

}  // namespace suite
