// The grammar case: an older release spawns the Psyche wrapper with five
// arguments; the current grammar must still parse that vector, with the
// sixth slot taking its default, and must keep an explicit sixth word.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cases.h"
#include "cli/cli.h"

namespace suite {
namespace {

// What a parse gave instead of a record, for the failure message.
std::string parse_failure(const cli::ParseOutcome& outcome) {
  if (const auto* error = std::get_if<cli::ParseError>(&outcome)) {
    return std::string(cli::kind_name(error->kind)) + ": " + error->message;
  }
  if (const auto* help = std::get_if<cli::HelpOutcome>(&outcome))
    return "help shown: " + help->text;
  if (const auto* version = std::get_if<cli::VersionOutcome>(&outcome)) {
    return "version shown: " + version->text;
  }
  return "a record";
}

// Parses `words`, which must give a PsycheWrapper, and checks the four
// slots that both vectors fill alike. Stores the record in `wrapper`.
void parse_wrapper(const std::vector<std::string>& words, std::string_view must_parse,
                   cli::cmd::PsycheWrapper& wrapper) {
  const cli::ParseOutcome outcome = cli::parse_command_line(words);
  const auto* parsed = std::get_if<cli::Cli>(&outcome);
  if (parsed == nullptr) FAIL() << must_parse << ": " << parse_failure(outcome);
  const auto* found =
      parsed->command ? std::get_if<cli::cmd::PsycheWrapper>(&*parsed->command) : nullptr;
  if (found == nullptr) FAIL() << "expected Commands::PsycheWrapper, got " << cli::render(*parsed);
  ASSERT_EQ(found->self_id, "quiro");
  ASSERT_EQ(found->period, 480u);
  ASSERT_EQ(found->gen, 30u);
  ASSERT_EQ(found->session_name, "quiro-session");
  wrapper = *found;
}

}  // namespace

CASE_DEFINITION(psyche_wrapper_5arg_argv_backward_compat) {
  const std::vector<std::string> legacy = {"kelo", "_psyche-wrapper", "quiro", "480",
                                           "30",   "quiro-session"};
  cli::cmd::PsycheWrapper wrapper;
  parse_wrapper(legacy,
                "the legacy five-argument _psyche-wrapper vector must parse with the current "
                "grammar",
                wrapper);
  if (testing::Test::HasFatalFailure()) return;
  ASSERT_EQ(wrapper.pulse_psyche, "0")
      << "5-arg argv must default pulse_psyche to \"0\" (legacy v1.11.8 behaviour)";

  std::vector<std::string> current = legacy;
  current.push_back("1");
  parse_wrapper(current,
                "the six-argument _psyche-wrapper vector must continue to parse identically",
                wrapper);
  if (testing::Test::HasFatalFailure()) return;
  ASSERT_EQ(wrapper.pulse_psyche, "1")
      << "explicit 6-arg pulse_psyche=\"1\" must survive parse unchanged";
}

}  // namespace suite
