// Routes a parsed command to its implementation; everything the stand-in does
// not carry out is answered with one line and its own exit code.
#include <exception>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "cli/cli.h"
#include "kelo/commands.h"

namespace kelo {
namespace {

// `name` is printed right after `kelo `, so a nested subcommand has to arrive with its group in
// front.
ExitCode not_available(const Context& context, std::string_view name) {
  context.err << "kelo " << name << ": not available in this build of kelo (stand-in tool)\n";
  return ExitCode::kNotAvailable;
}

ExitCode run_live(const Context& context, const cli::LiveCommands& command) {
  if (const auto* start = std::get_if<cli::live::Start>(&command)) {
    return run_live_start(context, *start);
  }
  if (const auto* stop = std::get_if<cli::live::Stop>(&command)) {
    return run_live_stop(context, *stop);
  }
  // subcommand_name gives only the inner word, such as `commune`; without the prefix the message
  // would name a top-level command.
  return not_available(context, "live " + std::string(cli::subcommand_name(command)));
}

// get_if yields null for another alternative, so control falls through to the next test. A
// subcommand without a branch here is answered as not available.
ExitCode route(const Context& context, const cli::Commands& command) {
  if (const auto* poll = std::get_if<cli::cmd::Poll>(&command)) {
    return run_poll(context, *poll);
  }
  if (const auto* list = std::get_if<cli::cmd::List>(&command)) {
    return run_list(context, *list);
  }
  if (std::holds_alternative<cli::cmd::Whoami>(command)) {
    return run_whoami(context);
  }
  if (const auto* live = std::get_if<cli::cmd::Live>(&command)) {
    return run_live(context, live->command);
  }
  return not_available(context, cli::subcommand_name(command));
}

}  // namespace

ExitCode run_command(const Context& context, const cli::Commands& command) {
  // The commands let exceptions from their file-system helpers pass, and this is where they become
  // an exit code. Calling run_poll directly bypasses that.
  try {
    return route(context, command);
  } catch (const std::exception& error) {
    context.err << "kelo: " << error.what() << "\n";
    return ExitCode::kIoError;
  }
}

std::optional<std::filesystem::path> data_dir_or_report(const Context& context) {
  // The message is already written when nullopt comes back, so callers such as prepare_poll just
  // return kIoError.
  if (!context.env.data_dir) {
    context.err << "kelo: cannot locate the data directory: set ZIB_HOME or HOME\n";
  }
  return context.env.data_dir;
}

}  // namespace kelo
