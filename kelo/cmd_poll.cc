// `poll ID [MODE]`: register a listener perch and wait for messages. The
// stand-in delivers none, so the wait ends at the pulse or at a stop request.
#include <algorithm>
#include <chrono>
#include <cstdint>

#include "kelo/agent_id.h"
#include "kelo/commands.h"
#include "kelo/perch.h"
#include "kelo/platform.h"
#include "kelo/session.h"

namespace kelo {
namespace {

// Longer pulse intervals are waited as this long (ten years), which keeps
// the deadline arithmetic far from overflowing.
constexpr std::uint64_t kLongestWaitSeconds = 10ull * 366 * 24 * 60 * 60;

}  // namespace

std::optional<ExitCode> prepare_poll(const Context& context, const cli::cmd::Poll& poll) {
  if (!is_valid_agent_id(poll.id) || (poll.parent && !is_valid_agent_id(*poll.parent))) {
    context.err << "kelo poll: invalid agent id: " << kAgentIdRule << "\n";
    return ExitCode::kUsage;
  }
  // A newer copy is installed but forwarding is guarded off. A handoff child
  // leaves the handoff to the copy that started it; a wrapped poll leaves it
  // to the wrapper. Neither touches the perch.
  if (context.handoff_pending && context.env.handoff_child) {
    context.err << "HANDOFF_BUBBLE:" << poll.id << "\n";
    return ExitCode::kHandoffDefer;
  }
  if (context.handoff_pending && context.env.under_wrapper) {
    context.err << "HANDOFF_DEFER:" << poll.id << "\n";
    return ExitCode::kDefer;
  }
  const std::optional<std::filesystem::path> data_dir = data_dir_or_report(context);
  if (!data_dir) {
    return ExitCode::kIoError;
  }
  const std::filesystem::path perch = perch_dir(*data_dir, poll.id, poll.parent);

  // A handoff child takes over the perch of the listener that started it, so
  // only other runs are held back by a live holder.
  if (!context.env.handoff_child) {
    if (const std::optional<Record> record = read_record(perch)) {
      const std::optional<std::int64_t> holder = record_pid(*record);
      if (holder && *holder != context.own_pid && process_alive(*holder)) {
        context.err << "DUPLICATE:" << poll.id << " is held by pid " << *holder << "\n";
        return ExitCode::kRefused;
      }
    }
  }

  // Registering never empties the inbox, with or without --setup: messages
  // waiting there belong to the agent, not to this run.
  ensure_perch_layout(perch);
  write_record(perch, to_record(PerchRecord{
                          .kelo_id = poll.id,
                          .started = utc_now(),
                          .mode = poll.mode,
                          .pid = context.own_pid,
                          .session_id = session_id_for(poll.session_id, context.env.session_id),
                          .state = poll.psyche ? "psyche" : "listener",
                      }));
  return std::nullopt;
}

ExitCode run_poll(const Context& context, const cli::cmd::Poll& poll) {
  // Taken over before the perch exists, so a stop request at any later
  // moment ends the run through the clean path below.
  StopSignals stop;
  if (const std::optional<ExitCode> early = prepare_poll(context, poll)) {
    return *early;
  }
  std::optional<std::chrono::seconds> limit;
  if (poll.pulse_interval) {
    limit = std::chrono::seconds(std::min(*poll.pulse_interval, kLongestWaitSeconds));
  }
  if (stop.wait(limit) == StopSignals::Wake::kTimedOut) {
    context.out << "PULSE_TRIGGER\n";
    context.out.flush();
  }
  return ExitCode::kOk;
}

}  // namespace kelo
