// What each subcommand of the stand-in tool does, given the parsed record.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>

#include "cli/records.h"
#include "kelo/environment.h"
#include "kelo/exit_codes.h"

namespace kelo {

// Everything a command may look at besides its own record.
struct Context {
  Environment env;
  bool handoff_pending = false;  // a newer copy is installed (forwarding may be guarded off)
  std::int64_t own_pid = 0;
  std::ostream& out;
  std::ostream& err;
};

// Runs the command and returns the exit status. File-system failures are
// reported on `err` with ExitCode::kIoError.
ExitCode run_command(const Context& context, const cli::Commands& command);

ExitCode run_list(const Context& context, const cli::cmd::List& list);
ExitCode run_whoami(const Context& context);

// `poll` in two steps: the checks and the registration of the perch, which
// may end the run (defer, duplicate, bad id), then the wait.
std::optional<ExitCode> prepare_poll(const Context& context, const cli::cmd::Poll& poll);
ExitCode run_poll(const Context& context, const cli::cmd::Poll& poll);

ExitCode run_live_start(const Context& context, const cli::live::Start& start);
ExitCode run_live_stop(const Context& context, const cli::live::Stop& stop);

// The data directory, or a message on `err` and nullopt when it is unknown.
std::optional<std::filesystem::path> data_dir_or_report(const Context& context);

}  // namespace kelo
