// `list` and `whoami`: read-only views of the perches.
#include <filesystem>
#include <string>
#include <vector>

#include "kelo/commands.h"
#include "kelo/perch.h"
#include "kelo/utf8_path.h"

namespace kelo {
namespace {

namespace fs = std::filesystem;

constexpr const char* kNoOnlineHint = "No online listeners. Pass --all to include offline.";

// A perch matches --here when one of the names in its record's
// "project_history" is the name of the current directory.
bool in_current_project(const std::optional<Record>& record) {
  if (!record) {
    return false;
  }
  const auto history = record->find("project_history");
  if (history == record->end() || !history->is_array()) {
    return false;
  }
  std::error_code error;
  const std::string here = utf8_text(fs::current_path(error).filename());
  if (error || here.empty()) {
    return false;
  }
  for (const auto& name : *history) {
    if (name.is_string() && name.get_ref<const std::string&>() == here) {
      return true;
    }
  }
  return false;
}

}  // namespace

ExitCode run_list(const Context& context, const cli::cmd::List& list) {
  const std::optional<fs::path> data_dir = data_dir_or_report(context);
  if (!data_dir) {
    return ExitCode::kIoError;
  }
  std::size_t online_count = 0;
  for (const fs::path& perch : list_perches(*data_dir)) {
    const std::optional<Record> record = read_record(perch);
    const bool online = record && record_online(*record);
    if (list.here && !in_current_project(record)) {
      continue;
    }
    if (online) {
      ++online_count;
    }
    if (list.offline ? online : (!online && !list.all)) {
      continue;
    }
    context.out << (online ? "ONLINE:" : "OFFLINE:") << utf8_text(perch.filename());
    if (list.verbose) {
      context.out << " pending=" << pending_messages(perch) << " "
                  << (record ? record->dump() : std::string("(no info.json)"));
    }
    context.out << "\n";
  }
  if (online_count == 0 && !list.all && !list.offline) {
    context.err << kNoOnlineHint << "\n";
  }
  return ExitCode::kOk;
}

ExitCode run_whoami(const Context& context) {
  if (!context.env.session_id) {
    // No program name in front: a forwarded run must not name the tool's file
    // by accident, or a banner that forgets its target would go unnoticed.
    context.err << "whoami: this session is unknown (KELO_SESSION_ID is not set)\n";
    return ExitCode::kRefused;
  }
  const std::optional<fs::path> data_dir = data_dir_or_report(context);
  if (!data_dir) {
    return ExitCode::kIoError;
  }
  bool found = false;
  for (const fs::path& perch : list_perches(*data_dir)) {
    const std::optional<Record> record = read_record(perch);
    if (!record || !record_online(*record)) {
      continue;
    }
    const auto session = record->find("session_id");
    if (session == record->end() || !session->is_string() ||
        session->get_ref<const std::string&>() != *context.env.session_id) {
      continue;
    }
    context.out << utf8_text(perch.filename()) << "\n";
    found = true;
  }
  if (!found) {
    context.err << "whoami: no online perch belongs to this session\n";
  }
  return found ? ExitCode::kOk : ExitCode::kRefused;
}

}  // namespace kelo
