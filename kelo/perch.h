// Perches: one directory per listener or agent under `<data dir>/keloery`,
// holding `inbox/` (message files), the empty marker `ready`, and the record
// `info.json`, a compact JSON object with the members kelo_id, started, mode,
// pid, session_id and state, in that order.
//
// Failures of the file system are thrown as std::filesystem::filesystem_error.
#pragma once

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelo {

// Members keep their order, so a record is written back as it was read.
using Record = nlohmann::ordered_json;

struct PerchRecord {
  std::string kelo_id;
  std::string started;  // UTC, e.g. "2026-04-19T00:00:00Z"
  std::string mode;
  std::int64_t pid = 0;  // 0: no process holds the perch
  std::string session_id;
  std::string state;
};

Record to_record(const PerchRecord& record);

// `<data dir>/keloery`
std::filesystem::path perch_root(const std::filesystem::path& data_dir);
// `keloery/<id>`, or `keloery/<parent>/nested/<id>` with a parent. The ids
// must have passed is_valid_agent_id.
std::filesystem::path perch_dir(const std::filesystem::path& data_dir, std::string_view id,
                                const std::optional<std::string>& parent = std::nullopt);
// A live agent's psyche: `<id>-psyche`, nested in the agent's perch, and the
// flat place beside the agent that older versions used.
std::string psyche_id(std::string_view agent_id);
std::filesystem::path nested_psyche_dir(const std::filesystem::path& data_dir,
                                        std::string_view agent_id);
std::filesystem::path flat_psyche_dir(const std::filesystem::path& data_dir,
                                      std::string_view agent_id);

// The record in `<perch>/info.json`; nullopt when it is missing or is not a
// JSON object.
std::optional<Record> read_record(const std::filesystem::path& perch);

// The process the record names; nullopt when "pid" is not an integer that
// fits. Whether it is alive is a separate question (process_alive).
std::optional<std::int64_t> record_pid(const Record& record);

// True when the record names a live process: the perch is online.
bool record_online(const Record& record);
bool perch_online(const std::filesystem::path& perch);

// Replaces `<perch>/info.json` so that a reader sees the old record or the
// new one, never part of one: the text goes to a temporary file beside it,
// which a rename then puts in place.
void write_record(const std::filesystem::path& perch, const Record& record);

// Creates the perch with `inbox/` and `ready` where missing. Files already in
// the inbox are never touched.
void ensure_perch_layout(const std::filesystem::path& perch);

// The perch directories under `keloery`: each top-level one, then the ones
// nested in it, sorted by path. Links are not followed.
std::vector<std::filesystem::path> list_perches(const std::filesystem::path& data_dir);

// A directory itself, not a link to one: perches are never followed through links.
bool is_real_directory(const std::filesystem::path& path);

// How many message files wait in the perch's inbox.
std::size_t pending_messages(const std::filesystem::path& perch);

// The current time as "YYYY-MM-DDTHH:MM:SSZ".
std::string utc_now();

}  // namespace kelo
