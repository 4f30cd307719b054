/*
 * Maps ids to perch directories and reads, writes, lists and probes what those directories hold.
 * Liveness flows from read_record through record_pid to process_alive, and a failure at any step
 * reads as offline. Nothing is kept in memory between calls, so the directories on disk are the
 * only shared state. Reading and listing turn failures into empty results, whereas write_record
 * and ensure_perch_layout throw. write_record does not create the perch, so the directory must
 * exist before it is called.
 */
#include "kelo/perch.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>
#include <system_error>

#include "kelo/platform.h"
#include "kelo/utf8_path.h"

namespace kelo {
namespace {

namespace fs = std::filesystem;

constexpr const char* kRecordFile = "info.json";

// A directory that cannot be listed has no subdirectories to offer.
void add_subdirectories(const fs::path& dir, std::vector<fs::path>& out) {
  std::error_code ignored;
  // Entries carry their own type, so a link to a directory arrives as a symlink and is skipped
  // here. Results are appended; whatever out already holds stays.
  for (const DirectoryEntry& entry : list_directory(dir, ignored)) {
    if (entry.type == fs::file_type::directory) {
      out.push_back(entry.path);
    }
  }
}

}  // namespace

bool is_real_directory(const fs::path& path) {
  // A link gives symlink and an absent path gives not_found, so both answer false.
  return entry_type(path) == fs::file_type::directory;
}

Record to_record(const PerchRecord& record) {
  // Record keeps insertion order, so the order of these assignments is the member order in the
  // file.
  Record json = Record::object();
  json["kelo_id"] = record.kelo_id;
  json["started"] = record.started;
  json["mode"] = record.mode;
  json["pid"] = record.pid;
  json["session_id"] = record.session_id;
  json["state"] = record.state;
  return json;
}

fs::path perch_root(const fs::path& data_dir) { return data_dir / "keloery"; }

fs::path perch_dir(const fs::path& data_dir, std::string_view id,
                   const std::optional<std::string>& parent) {
  // Ids are UTF-8; a path made from plain chars would read them in the ANSI
  // code page on Windows.
  if (parent) {
    return perch_root(data_dir) / path_from_utf8(*parent) / "nested" / path_from_utf8(id);
  }
  return perch_root(data_dir) / path_from_utf8(id);
}

std::string psyche_id(std::string_view agent_id) { return std::string(agent_id) + "-psyche"; }

fs::path nested_psyche_dir(const fs::path& data_dir, std::string_view agent_id) {
  // The agent id serves twice, as parent and as stem: "alpha" gives
  // keloery/alpha/nested/alpha-psyche.
  return perch_dir(data_dir, psyche_id(agent_id), std::string(agent_id));
}

fs::path flat_psyche_dir(const fs::path& data_dir, std::string_view agent_id) {
  return perch_dir(data_dir, psyche_id(agent_id));
}

std::optional<Record> read_record(const fs::path& perch) {
  std::ifstream in(extended_length_path(perch / kRecordFile), std::ios::binary);
  if (!in) {
    return std::nullopt;
  }
  // With exceptions off, a syntax error or an empty file yields a discarded value instead of a
  // throw. The object check is still needed, because text such as [1] parses without error.
  Record record = Record::parse(in, nullptr, /*allow_exceptions=*/false);
  if (record.is_discarded() || !record.is_object()) {
    return std::nullopt;
  }
  return record;
}

std::optional<std::int64_t> record_pid(const Record& record) {
  const auto pid = record.find("pid");
  if (pid == record.end()) {
    return std::nullopt;
  }
  // The parser stores non-negative integers as unsigned, and is_number_integer is true for those
  // too, so this test has to come first. A pid assigned from an int64_t, as in to_record, is
  // stored signed and takes the later branch.
  if (pid->is_number_unsigned()) {
    const auto value = pid->get<std::uint64_t>();
    // Checked before the cast: 9223372036854775807 passes, while 9223372036854775808 would turn
    // negative and is refused.
    if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return std::nullopt;
    }
    return static_cast<std::int64_t>(value);
  }
  if (pid->is_number_integer()) {
    return pid->get<std::int64_t>();
  }
  return std::nullopt;
}

bool record_online(const Record& record) {
  const std::optional<std::int64_t> pid = record_pid(record);
  // A record with the default pid of 0 is offline, since process_alive refuses 0.
  return pid && process_alive(*pid);
}

bool perch_online(const fs::path& perch) {
  const std::optional<Record> record = read_record(perch);
  return record && record_online(*record);
}

void write_record(const fs::path& perch, const Record& record) {
  const fs::path target = perch / kRecordFile;
  // The process id keeps two writers from sharing a temporary file. The name
  // is appended to piece by piece: g++ 12 at -O3 takes the prepend of
  // `"." + std::string(...)` for an overlapping copy (-Wrestrict).
  std::string name = ".";
  name += kRecordFile;
  name += '.';
  name += std::to_string(current_process_id());
  name += ".tmp";
  const fs::path temporary = perch / name;
  {
    // Truncation discards a leftover from an earlier process that had the same id.
    std::ofstream out(extended_length_path(temporary), std::ios::binary | std::ios::trunc);
    // Invalid UTF-8 (from an environment variable, say) is replaced, not fatal.
    out << record.dump(-1, ' ', false, Record::error_handler_t::replace);
    // Closing flushes the buffer, so the check after it covers a failed open, write or flush. Only
    // a completely written file may reach the rename.
    out.close();
    if (!out) {
      std::error_code ignored;
      remove_entry(temporary, ignored);
      throw fs::filesystem_error("cannot write perch record", temporary,
                                 std::make_error_code(std::errc::io_error));
    }
  }
  std::error_code error;
  replace_file(temporary, target, error);
  if (error) {
    // A separate variable keeps the cleanup from overwriting the error about to be thrown.
    std::error_code ignored;
    remove_entry(temporary, ignored);
    throw fs::filesystem_error("cannot replace perch record", target, error);
  }
}

void ensure_perch_layout(const fs::path& perch) {
  // This creates the perch directory too, as a missing parent of the inbox, so the marker has a
  // place to go.
  make_directories(perch / "inbox");
  const fs::path ready = perch / "ready";
  // Appending creates the marker without truncating anything already there.
  std::ofstream marker(extended_length_path(ready), std::ios::binary | std::ios::app);
  if (!marker) {
    throw fs::filesystem_error("cannot create ready marker", ready,
                               std::make_error_code(std::errc::io_error));
  }
}

std::vector<fs::path> list_perches(const fs::path& data_dir) {
  std::vector<fs::path> top;
  add_subdirectories(perch_root(data_dir), top);
  std::sort(top.begin(), top.end());
  std::vector<fs::path> perches;
  for (const fs::path& perch : top) {
    perches.push_back(perch);
    std::vector<fs::path> nested;
    // Only one level is searched, and a perch without a nested directory adds nothing. Sorting
    // each group separately keeps nested perches directly behind their parent.
    add_subdirectories(perch / "nested", nested);
    std::sort(nested.begin(), nested.end());
    perches.insert(perches.end(), nested.begin(), nested.end());
  }
  return perches;
}

std::size_t pending_messages(const fs::path& perch) {
  std::error_code ignored;
  const std::vector<DirectoryEntry> entries = list_directory(perch / "inbox", ignored);
  // Subdirectories and links in the inbox are not counted.
  return static_cast<std::size_t>(std::count_if(
      entries.begin(), entries.end(),
      [](const DirectoryEntry& entry) { return entry.type == fs::file_type::regular; }));
}

std::string utc_now() {
  using namespace std::chrono;
  // Dropping the fraction first makes the remainder since midnight a whole number of seconds: 3723
  // becomes 01:02:03.
  const auto now = floor<seconds>(system_clock::now());
  const auto day = floor<days>(now);
  const year_month_day date(day);
  const hh_mm_ss time(now - day);
  char text[32];
  (void)std::snprintf(text, sizeof(text), "%04d-%02u-%02uT%02d:%02d:%02dZ",
                      static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                      static_cast<unsigned>(date.day()), static_cast<int>(time.hours().count()),
                      static_cast<int>(time.minutes().count()),
                      static_cast<int>(time.seconds().count()));
  return text;
}

}  // namespace kelo
