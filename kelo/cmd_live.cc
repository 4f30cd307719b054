// `live start` and `live stop`. The stand-in runs no agent process: a live
// agent is its perch and its psyche's perch, whose records carry pid 0 (no
// process, never online). Stopping marks both records "stopped" and removes
// their `ready` markers; inboxes and records are kept.
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "kelo/agent_id.h"
#include "kelo/commands.h"
#include "kelo/perch.h"
#include "kelo/platform.h"
#include "kelo/relocation.h"
#include "kelo/session.h"
#include "kelo/utf8_path.h"

namespace kelo {
namespace {

namespace fs = std::filesystem;

constexpr const char* kLiveMode = "live";

bool is_live_agent(const fs::path& perch) {
  const std::optional<Record> record = read_record(perch);
  if (!record) {
    return false;
  }
  const auto mode = record->find("mode");
  return mode != record->end() && mode->is_string() &&
         mode->get_ref<const std::string&>() == kLiveMode;
}

void report_invalid_id(const Context& context, const char* command) {
  context.err << "kelo live " << command << ": invalid agent id: " << kAgentIdRule << "\n";
}

// Sets "state":"stopped" in the record, if there is one, and removes `ready`.
void mark_stopped(const fs::path& perch) {
  std::error_code ignored;
  remove_entry(perch / "ready", ignored);
  if (std::optional<Record> record = read_record(perch)) {
    (*record)["state"] = "stopped";
    write_record(perch, *record);
  }
}

}  // namespace

ExitCode run_live_start(const Context& context, const cli::live::Start& start) {
  if (!is_valid_agent_id(start.id)) {
    report_invalid_id(context, "start");
    return ExitCode::kUsage;
  }
  const std::optional<fs::path> data_dir = data_dir_or_report(context);
  if (!data_dir) {
    return ExitCode::kIoError;
  }
  const fs::path agent = perch_dir(*data_dir, start.id);
  const fs::path psyche = nested_psyche_dir(*data_dir, start.id);
  const fs::path flat_psyche = flat_psyche_dir(*data_dir, start.id);
  const std::string session = session_id_for(std::nullopt, context.env.session_id);
  const std::string now = utc_now();

  if (const std::optional<Record> record = read_record(agent); record && record_online(*record)) {
    context.err << "DUPLICATE:" << start.id << " is held by pid " << *record_pid(*record) << "\n";
    return ExitCode::kRefused;
  }
  ensure_perch_layout(agent);
  write_record(agent, to_record({start.id, now, kLiveMode, 0, session, "live"}));

  // Older versions kept the psyche's perch beside the agent's.
  if (is_real_directory(flat_psyche)) {
    relocate_perch(flat_psyche, psyche);
  } else if (entry_type(flat_psyche) != fs::file_type::not_found) {
    context.err << "kelo live start: " << utf8_text(flat_psyche)
                << " is not a directory; left in place\n";
  }
  ensure_perch_layout(psyche);
  // A record that is already there (moved from the flat place, or left by an
  // earlier start) is kept, only its state changes.
  if (std::optional<Record> record = read_record(psyche)) {
    (*record)["state"] = "psyche";
    write_record(psyche, *record);
  } else {
    write_record(psyche, to_record({psyche_id(start.id), now, "poll", 0, session, "psyche"}));
  }
  context.out << "started " << start.id << " (perches only: this build runs no agent process)\n";
  return ExitCode::kOk;
}

ExitCode run_live_stop(const Context& context, const cli::live::Stop& stop) {
  if (stop.all == stop.id.has_value()) {
    context.err << "kelo live stop: give an agent id or --all\n";
    return ExitCode::kUsage;
  }
  if (stop.id && !is_valid_agent_id(*stop.id)) {
    report_invalid_id(context, "stop");
    return ExitCode::kUsage;
  }
  const std::optional<fs::path> data_dir = data_dir_or_report(context);
  if (!data_dir) {
    return ExitCode::kIoError;
  }

  std::vector<fs::path> agents;
  if (stop.id) {
    agents.push_back(perch_dir(*data_dir, *stop.id));
  } else {
    for (const fs::path& perch : list_perches(*data_dir)) {
      if (perch.parent_path() == perch_root(*data_dir)) {
        agents.push_back(perch);
      }
    }
  }
  for (const fs::path& agent : agents) {
    const std::string id = utf8_text(agent.filename());
    if (!is_real_directory(agent) || !is_live_agent(agent)) {
      // Only worth a word when the agent was named.
      if (stop.id) {
        context.err << "kelo live stop: no live agent " << id << "; nothing to stop\n";
      }
      continue;
    }
    mark_stopped(agent);
    const fs::path psyche = nested_psyche_dir(*data_dir, id);
    if (is_real_directory(psyche)) {
      mark_stopped(psyche);
    }
    context.out << "stopped " << id << "\n";
  }
  return ExitCode::kOk;
}

}  // namespace kelo
