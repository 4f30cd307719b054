// Filling records from hand-built match results: the three errors that a
// match result this grammar did not produce can cause, and what absent
// optional values and lists become.
#include "cli/fill.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>

#include "cli/cli.h"

namespace cli {
namespace {

// Builds one level that has chosen `name`, with `below` as the match of that subcommand. Nested
// calls read like the command line: choosing("live", choosing("stop")) stands for `live stop`.
MatchResult choosing(std::string name, MatchResult below = {}) {
  MatchResult level;
  level.set_subcommand(std::move(name), std::move(below));
  return level;
}

// The order of the entries does not matter, because filling asks for values by id.
MatchResult values(std::vector<std::pair<std::string, MatchedValue>> entries) {
  MatchResult match;
  for (auto& [id, value] : entries) match.set(id, std::move(value));
  return match;
}

// A complete set for _psyche-wrapper, from which a case can take one entry away. The integer types
// are spelled out because filling accepts exact types only: std::uint64_t for period,
// std::uint32_t for gen.
MatchResult wrapper_values() {
  return values({{"self_id", std::string("quiro")},
                 {"period", std::uint64_t{480}},
                 {"gen", std::uint32_t{30}},
                 {"session_name", std::string("quiro-session")},
                 {"pulse_psyche", std::string("1")}});
}

// Either the rendering of the filled Cli or "<kind>: <message>".
std::string fill_outcome(MatchResult root) {
  // The match result is a by-value parameter because fill_cli needs a modifiable one and moves the
  // values out of it.
  Filled<Cli> filled = fill_cli(root);
  if (const GrammarError* error = std::get_if<GrammarError>(&filled)) {
    return std::string(kind_name(error->kind)) + ": " + error->message;
  }
  return render(std::get<Cli>(filled));
}

TEST(Fill, CliFromHandBuiltMatchResults) {
  // Each row holds a function instead of a finished match result, so the input is built fresh when
  // its row runs and nothing emptied by filling is shared.
  static const struct {
    const char* name;
    std::function<MatchResult()> root;
    const char* expected;
  } kCases[] = {
      {"no subcommand", [] { return MatchResult{}; }, "None"},
      {"name is_known_subcommand rejects", [] { return choosing("bogus"); }, "None"},
      {"an alias never names a variant", [] { return choosing("ask"); }, "None"},
      {"field-less variant", [] { return choosing("whoami"); }, "Some(Whoami)"},
      {"all fields given", [] { return choosing("_psyche-wrapper", wrapper_values()); },
       R"(Some(PsycheWrapper { self_id: "quiro", period: 480, gen: 30, )"
       R"(session_name: "quiro-session", pulse_psyche: "1" }))"},
      {"live without a subcommand", [] { return choosing("live"); },
       "missing subcommand: a subcommand is required but one was not provided"},
      {"live with an unknown name", [] { return choosing("live", choosing("begin")); },
       "invalid subcommand: the subcommand 'begin' wasn't recognized"},
      {"a top-level name is not a live name", [] { return choosing("live", choosing("whoami")); },
       "invalid subcommand: the subcommand 'whoami' wasn't recognized"},
      {"missing u64 below live", [] { return choosing("live", choosing("pulse-wait")); },
       "missing required argument: the following required argument was not provided: seconds"},
      {"missing flag", [] { return choosing("live", choosing("stop")); },
       "missing required argument: the following required argument was not provided: all"},
      {"absent optional is None",
       [] {
         // The flag has to be given even when false, as the row before shows; only `id` may be
         // left out, and it becomes None.
         return choosing("live", choosing("stop", values({{"all", false}})));
       },
       "Some(Live { command: Stop { id: None, all: false } })"},
      {"first missing field in definition order",
       [] {
         // With only gen present, three fields before it or after it besides self_id are missing
         // as well. The message names self_id because filling stops at the first gap in definition
         // order.
         return choosing("_psyche-wrapper", values({{"gen", std::uint32_t{1}}}));
       },
       "missing required argument: the following required argument was not provided: self_id"},
      {"next missing field once the first is there",
       [] {
         // Supplying self_id moves the report on to period, the second field, which confirms that
         // the order comes from the record.
         return choosing("_psyche-wrapper", values({{"self_id", std::string("q")}}));
       },
       "missing required argument: the following required argument was not provided: period"},
      {"missing text default is not invented",
       [] {
         MatchResult match = wrapper_values();
         // The grammar declares "0" as the default of pulse_psyche, yet taking the value away
         // gives an error. Filling does not read default_value; that value must already be in the
         // match result.
         match.take("pulse_psyche");
         return choosing("_psyche-wrapper", std::move(match));
       },
       "missing required argument: the following required argument was not provided: "
       "pulse_psyche"},
      {"flags come first in _echo-commune", [] { return choosing("_echo-commune"); },
       "missing required argument: the following required argument was not provided: force"},
      {"absent list is empty, absent path None",
       [] {
         // Only the two required texts are given. The list and the path have overloads that accept
         // absence, so they end as [] and None instead of as errors.
         return choosing("new-alarm",
                         values({{"self_id", std::string("a")}, {"time_spec", std::string("5m")}}));
       },
       R"(Some(NewAlarm { self_id: "a", time_spec: "5m", message_file: None, message: [] }))"},
      {"list and path given",
       [] {
         // The entries are given in another order than the fields, and the rendering still follows
         // the record.
         return choosing("new-alarm", values({{"message", std::vector<std::string>{"wake", "up"}},
                                              {"message_file", std::filesystem::path("b.txt")},
                                              {"time_spec", std::string("5m")},
                                              {"self_id", std::string("a")}}));
       },
       R"(Some(NewAlarm { self_id: "a", time_spec: "5m", message_file: Some("b.txt"), )"
       R"(message: ["wake", "up"] }))"},
  };
  // The trace adds the row's name to a failure message, since the rows share one expectation.
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(fill_outcome(row.root()), row.expected);
  }
}

// These inputs give "None" through fill_cli, which tests the name first. fill_commands has no such
// step, so the same gaps come back as errors.
TEST(Fill, CommandsReportAMissingOrUnknownSubcommand) {
  MatchResult none;
  Filled<Commands> missing = fill_commands(none);
  ASSERT_TRUE(std::holds_alternative<GrammarError>(missing));
  EXPECT_EQ(std::get<GrammarError>(missing).kind, ParseErrorKind::kMissingSubcommand);
  EXPECT_EQ(std::get<GrammarError>(missing).message,
            "a subcommand is required but one was not provided");

  // "ask" is the alias of ring. It is refused here because filling looks up declared names only.
  MatchResult unknown = choosing("ask");
  Filled<Commands> invalid = fill_commands(unknown);
  ASSERT_TRUE(std::holds_alternative<GrammarError>(invalid));
  EXPECT_EQ(std::get<GrammarError>(invalid).kind, ParseErrorKind::kInvalidSubcommand);
  EXPECT_EQ(std::get<GrammarError>(invalid).message, "the subcommand 'ask' wasn't recognized");
}

TEST(Fill, LiveCommandsFromTheMatchOfLive) {
  // This is the match of `live` itself, so its subcommand is the live command directly and no
  // outer level named "live" is built around it.
  MatchResult live = choosing("amend-signoff", values({{"self_id", std::string("quiro")}}));
  Filled<LiveCommands> filled = fill_live_commands(live);
  ASSERT_TRUE(std::holds_alternative<LiveCommands>(filled));
  EXPECT_EQ(render(std::get<LiveCommands>(filled)),
            R"(AmendSignoff { self_id: "quiro", message: [] })");
}

TEST(Fill, ValuesAreMovedIntoTheRecord) {
  MatchResult root = choosing("_psyche-wrapper", wrapper_values());
  Filled<Cli> filled = fill_cli(root);
  ASSERT_TRUE(std::holds_alternative<Cli>(filled));
  // Each of the five values belongs to a field of the record, so taking them leaves the map of the
  // subcommand's match empty.
  EXPECT_TRUE(root.subcommand->values.empty());
  // Dereferencing `command` relies on the chosen name being a known one; for an unknown name
  // fill_cli returns a Cli without a command.
  const auto& wrapper = std::get<cmd::PsycheWrapper>(*std::get<Cli>(filled).command);
  EXPECT_EQ(wrapper.session_name, "quiro-session");
}

// A value of another type than its field is a defect of the grammar, never
// a user error; it must not pass silently.
TEST(Fill, ValueOfTheWrongTypeIsAGrammarDefect) {
  // The text "5" would read as a number, but filling does no parsing: `seconds` is a std::uint64_t
  // field and the matched value is a string.
  MatchResult root =
      choosing("live", choosing("pulse-wait", values({{"seconds", std::string("5")}})));
  EXPECT_THROW(fill_cli(root), std::logic_error);
  // A std::uint32_t would fit into the field without loss, and it still throws, because the
  // alternative held must be exactly the field's type.
  MatchResult narrow =
      choosing("live", choosing("pulse-wait", values({{"seconds", std::uint32_t{5}}})));
  EXPECT_THROW(fill_cli(narrow), std::logic_error);
}

}  // namespace
}  // namespace cli
