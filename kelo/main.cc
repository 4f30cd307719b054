// The stand-in `kelo` tool: enough of the real tool to hold the handoff
// contract, and nothing that pretends beyond it (see README.md).
//
// Order matters: the handoff check comes before the command line is parsed,
// so that an older copy forwards even commands its own grammar does not know.
#include <filesystem>
#include <iostream>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "cli/cli.h"
#include "kelo/commands.h"
#include "kelo/environment.h"
#include "kelo/exit_codes.h"
#include "kelo/handoff_check.h"
#include "kelo/platform.h"
#include "kelo/utf8_path.h"

namespace {

using kelo::ExitCode;

// Texts from the grammar go out whole, ending with a line feed.
void print_line(std::ostream& stream, const std::string& text) {
  stream << text;
  if (text.empty() || text.back() != '\n') {
    stream << '\n';
  }
}

template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};
// Aggregate deduction needs this guide before clang 17.
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

}  // namespace

int main(int argc, char** argv) {
  const kelo::CommandLine command_line = kelo::read_command_line(argc, argv);
  const kelo::Environment env = kelo::read_process_environment();

  const kelo::HandoffDecision handoff =
      kelo::decide_handoff(env.home, kelo::running_executable_path(), env.trampoline_guard);
  if (handoff.action == kelo::HandoffAction::kForward) {
    std::cerr << "HANDOFF: trampoline -> " << kelo::utf8_text(*handoff.target) << std::endl;
    // The native words go on as they came: UTF-8 would lose on Windows
    // whatever is not valid UTF-16.
    const auto& native = command_line.native_words;
    const std::vector<std::filesystem::path::string_type> args(
        native.begin() + (native.empty() ? 0 : 1), native.end());
    const std::string reason = kelo::forward_invocation(*handoff.target, args);
    // Still here: the forward failed, so this copy runs the command itself.
    // POSIX forwards by exec; Windows has none and starts the target as a
    // child, so it names the failure after that.
#ifdef _WIN32
    std::cerr << "trampoline spawn failed: " << reason << std::endl;
#else
    std::cerr << "trampoline exec failed: " << reason << std::endl;
#endif
  }

  const cli::ParseOutcome parsed = cli::parse_command_line(command_line.words);
  const kelo::Context context{
      .env = env,
      .handoff_pending = handoff.target.has_value(),
      .own_pid = kelo::current_process_id(),
      .out = std::cout,
      .err = std::cerr,
  };
  const ExitCode code = std::visit(Overloaded{
                                       [](const cli::HelpOutcome& help) {
                                         print_line(std::cout, help.text);
                                         return ExitCode::kOk;
                                       },
                                       [](const cli::VersionOutcome& version) {
                                         print_line(std::cout, version.text);
                                         return ExitCode::kOk;
                                       },
                                       [](const cli::ParseError& error) {
                                         print_line(std::cerr, error.message);
                                         return ExitCode::kUsage;
                                       },
                                       [&context](const cli::Cli& cli) {
                                         if (!cli.command) {
                                           std::cerr
                                               << "kelo: no subcommand given; see kelo --help\n";
                                           return ExitCode::kUsage;
                                         }
                                         return kelo::run_command(context, *cli.command);
                                       },
                                   },
                                   parsed);
  std::cout.flush();
  return kelo::to_int(code);
}
