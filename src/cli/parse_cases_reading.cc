// Rows for how words are read, whatever the subcommand: an empty value after
// '=', flags given a value, words that begin with '-', the end of options,
// and spellings the grammar does not have. Each rule is tried on every type
// of value it can meet: text, optional text, unsigned 64-bit (with and
// without a default), unsigned 32-bit, optional path, flag, trailing list.
#include <string>
#include <vector>

#include "cli/parse_cases.h"

namespace cli::testing {
namespace {

using enum ParseErrorKind;

struct PollFields {
  const char* mode = "listen";
  const char* session_id = "None";
  const char* pulse_interval = "None";
  bool once = false;
};

// `poll a` with some fields away from their defaults.
std::string PollA(const PollFields& f) {
  return std::string(R"(Some(Poll { id: "a", mode: ")") + f.mode +
         R"(", setup: false, live: false, psyche: false, timeout: 500, session_id: )" +
         f.session_id + ", pulse_interval: " + f.pulse_interval +
         ", parent: None, once: " + (f.once ? "true" : "false") + " })";
}

std::string Alarm(const std::string& message_file, const std::string& message) {
  return R"(Some(NewAlarm { self_id: "a", time_spec: "5m", message_file: )" + message_file +
         ", message: [" + message + "] })";
}

std::string Signoff(const std::string& has_psyche, const std::string& message) {
  return R"(Some(Live { command: Signoff { id: "q", has_psyche: )" + has_psyche +
         ", message: " + message + " } })";
}

const char* const kNotDecimal = "'' is not a decimal number";

}  // namespace

std::vector<ParseCase> reading_rule_cases() {
  return {
      // `--opt=` gives the empty text and never takes the next word, even
      // at the end of the command line.
      Rec({"sync-pull-async", "--agent="}, R"(Some(SyncPullAsync { agent: "", project: None }))"),
      Rec({"sync-pull-async", "--agent=", "--project", "p"},
          R"(Some(SyncPullAsync { agent: "", project: Some("p") }))"),
      Rec({"poll", "a", "--session-id=", "--once"},
          PollA({.session_id = R"(Some(""))", .once = true})),
      Rec({"poll", "a", "--session-id=", "--pulse-interval", "1"},
          PollA({.session_id = R"(Some(""))", .pulse_interval = "Some(1)"})),
      Rec({"poll", "a", "--session-id="}, PollA({.session_id = R"(Some(""))"})),
      Err({"poll", "a", "--session-id"}, kInvalidValue,
          "--session-id: 1 required SESSION_ID missing"),
      Rec({"send", "a", "--reply-to=", "x"},
          R"(Some(Send { target: "a", from: Some("x"), reply_to: Some(""), deferred: false }))"),
      Rec({"live", "signoff", "q", "--message="}, Signoff("None", R"(Some(""))")),
      Rec({"live", "signoff", "q", "-m="}, Signoff("None", R"(Some(""))")),
      Rec({"live", "pick-spec", "--resolve="},
          R"(Some(Live { command: PickSpec { resolve: Some("") } }))"),
      Err({"poll", "a", "--timeout="}, kInvalidValue, std::string("--timeout: ") + kNotDecimal),
      Err({"poll", "a", "--timeout=", "--once"}, kInvalidValue, kNotDecimal),
      Err({"poll", "a", "--pulse-interval=", "30"}, kInvalidValue,
          std::string("--pulse-interval: ") + kNotDecimal),
      Err({"live", "start", "q", "--period="}, kInvalidValue,
          std::string("--period: ") + kNotDecimal),
      Err({"_psyche-wrapper", "q", "480", "", "s"}, kInvalidValue,
          std::string("GEN: ") + kNotDecimal),
      Rec({"new-alarm", "a", "5m", "--message-file=", "wake"}, Alarm(R"(Some(""))", R"("wake")")),
      // Inside the trailing list such a word is a value like any other.
      Rec({"new-alarm", "a", "5m", "wake", "--message-file="},
          Alarm("None", R"("wake", "--message-file=")")),
      Rec({"live", "amend-signoff", "q", "x", "--bogus="},
          R"(Some(Live { command: AmendSignoff { self_id: "q", message: ["x", "--bogus="] } }))"),
      // The help flag after `--opt=` is still a help request, and a request
      // for help is answered even when a value fails its check.
      Help({"poll", "a", "--session-id=", "--help"}, "Poll for incoming messages"),
      Help({"poll", "a", "--timeout=", "--help"}, "Poll for incoming messages"),
      Help({"poll", "a", "--timeout", "soon", "-h"}, "Poll for incoming messages"),
      Help({"live", "pick-spec", "--resolve=", "--help"}, "Build an AskUserQuestion-ready JSON"),
      Help({"live", "signoff", "q", "-m=", "-h"}, "Graceful signoff with INIT_SIGNOFF"),
      Help({"new-alarm", "a", "5m", "--message-file=", "--help"}, "Schedule a one-shot"),

      // A flag takes no value: `=` and anything after it is refused.
      Err({"poll", "a", "--once=true"}, kInvalidValue, "--once: a flag takes no value"),
      Err({"poll", "a", "--once=false"}, kInvalidValue, "'--once=false'"),
      Err({"poll", "a", "--once=1"}, kInvalidValue, "'--once=1'"),
      Err({"poll", "a", "--once="}, kInvalidValue, "'--once='"),
      Err({"poll", "a", "--once={}"}, kInvalidValue, "'--once={}'"),
      Err({"list", "--all=true"}, kInvalidValue, "--all: a flag takes no value"),
      Err({"live", "stop", "--all="}, kInvalidValue, "--all: a flag takes no value"),
      Err({"_echo-commune", "u", "s", "p", "--force=true"}, kInvalidValue,
          "--force: a flag takes no value"),
      Err({"--help="}, kInvalidValue, "--help: a flag takes no value"),
      Err({"-h=x"}, kInvalidValue, "'-h=x'"),
      Err({"live", "--help=1"}, kInvalidValue, "--help: a flag takes no value"),
      Err({"--version=1.11.24"}, kInvalidValue, "--version: a flag takes no value"),
      Err({"-V="}, kInvalidValue, "'-V='"),

      // A word that begins with '-' and is longer than "-" is an option
      // wherever it stands; "-" alone is a value, and so is every word
      // after "--".
      Err({"setup", "-5"}, kUndeclaredArgument, "The following argument was not expected: -5"),
      Rec({"setup", "--", "-5"}, R"(Some(Setup { id: "-5", mode: "listen" }))"),
      Rec({"setup", "-"}, R"(Some(Setup { id: "-", mode: "listen" }))"),
      Err({"live", "signoff", "q", "-1"}, kUndeclaredArgument, "-1"),
      Rec({"live", "signoff", "q", "--", "-1"}, Signoff(R"(Some("-1"))", "None")),
      Err({"send", "a", "-1.5"}, kUndeclaredArgument, "-1.5"),
      Rec({"send", "a", "-"},
          R"(Some(Send { target: "a", from: Some("-"), reply_to: None, deferred: false }))"),
      Err({"sync-pull-async", "--agent", "-5"}, kInvalidValue, "--agent: 1 required AGENT missing"),
      Rec({"sync-pull-async", "--agent=-5"},
          R"(Some(SyncPullAsync { agent: "-5", project: None }))"),
      Err({"poll", "a", "--session-id", "--once"}, kInvalidValue, "--session-id: 1 required"),
      Rec({"poll", "a", "--session-id", "-"}, PollA({.session_id = R"(Some("-"))"})),
      Rec({"poll", "a", "--session-id", ""}, PollA({.session_id = R"(Some(""))"})),
      Err({"poll", "a", "--session-id", "--", "x"}, kInvalidValue, "--session-id: 1 required"),
      Err({"poll", "a", "--timeout", "-5"}, kInvalidValue, "--timeout: 1 required TIMEOUT missing"),
      Err({"poll", "a", "--timeout=-5"}, kInvalidValue, "--timeout: '-5' is not a decimal"),
      Err({"poll", "a", "--pulse-interval", "-1.5"}, kInvalidValue, "--pulse-interval: 1 required"),
      Err({"_psyche-wrapper", "q", "480", "-1", "s"}, kUndeclaredArgument, "-1"),
      Err({"_psyche-wrapper", "--", "q", "480", "-1", "s"}, kInvalidValue,
          "GEN: '-1' is not a decimal"),
      Err({"new-alarm", "a", "5m", "--message-file", "-x"}, kInvalidValue,
          "--message-file: 1 required MESSAGE_FILE missing"),
      Rec({"new-alarm", "a", "5m", "--message-file", "-"}, Alarm(R"(Some("-"))", "")),
      Rec({"new-alarm", "a", "5m", "--message-file=-x"}, Alarm(R"(Some("-x"))", "")),
      Err({"new-alarm", "a", "5m", "-5"}, kUndeclaredArgument, "-5"),
      Rec({"new-alarm", "a", "5m", "wake", "-5"}, Alarm("None", R"("wake", "-5")")),
      Rec({"new-alarm", "a", "5m", "--", "-5"}, Alarm("None", R"("-5")")),
      Err({"live", "amend-signoff", "q", "-1", "x"}, kUndeclaredArgument, "-1"),
      Rec({"live", "amend-signoff", "q", "x", "-1"},
          R"(Some(Live { command: AmendSignoff { self_id: "q", message: ["x", "-1"] } }))"),
      Err({"help", "-5"}, kUndeclaredArgument, "-5"),
      Err({"help", "--", "-5"}, kUnrecognisedSubcommand, "'-5'"),
      // Every such word, not only those the parser would take for a number.
      Err({"setup", "---x"}, kUndeclaredArgument, "---x"),
      Err({"setup", "-!x"}, kUndeclaredArgument, "-!x"),
      Err({"setup", "- x"}, kUndeclaredArgument, "- x"),
      Err({"poll", "a", "--=x"}, kUndeclaredArgument, "--=x"),
      Err({"--=x"}, kUndeclaredArgument, "--=x"),
      // Several such words are listed in command-line order.
      Err({"setup", "-5", "-6"}, kUndeclaredArgument, "were not expected: -5 -6"),
      Err({"setup", "a", "b", "c", "d"}, kUndeclaredArgument, "were not expected: c d"),

      // "--" ends option recognition once; every later word is a value of
      // this subcommand, "--" and "++" included. No word goes back to the
      // level above.
      Rec({"setup", "--", "a", "--"}, R"(Some(Setup { id: "a", mode: "--" }))"),
      Rec({"setup", "++"}, R"(Some(Setup { id: "++", mode: "listen" }))"),
      Err({"setup", "a", "b", "--", "-V"}, kUndeclaredArgument, "-V"),
      Err({"setup", "a", "b", "++", "--version"}, kUndeclaredArgument, "++ --version"),
      Err({"whoami", "--", "--help"}, kUndeclaredArgument, "--help"),
      Help({"whoami", "++", "--help"}, "Identify which active perch belongs to this session"),
      Err({"--", "poll", "a"}, kUndeclaredArgument, "were not expected: poll a"),
      Err({"live", "--", "start", "q"}, kUndeclaredArgument, "were not expected: start q"),
      Rec({"--"}, "None"),
      Err({"live", "--"}, kMissingRequiredArgument, "A subcommand is required"),
      Rec({"new-alarm", "a", "--", "5m", "--", "x"}, Alarm("None", R"("--", "x")")),

      // Spellings the grammar does not have: short options clustered or
      // with a value attached, case or '_' variants, abbreviations, '/'.
      Err({"live", "signoff", "q", "-mbye"}, kUndeclaredArgument, "-mbye"),
      Rec({"live", "signoff", "q", "-m=bye"}, Signoff("None", R"(Some("bye"))")),
      Err({"live", "signoff", "q", "-hV"}, kUndeclaredArgument, "-hV"),
      Err({"poll", "a", "-hx"}, kUndeclaredArgument, "-hx"),
      Err({"-Vx"}, kUndeclaredArgument, "-Vx"),
      Err({"poll", "a", "--ONCE"}, kUndeclaredArgument, "--ONCE"),
      Err({"poll", "a", "--Session-Id=x"}, kUndeclaredArgument, "--Session-Id=x"),
      Err({"poll", "a", "--session_id=x"}, kUndeclaredArgument, "--session_id=x"),
      Err({"poll", "a", "--sess=x"}, kUndeclaredArgument, "--sess=x"),
      Err({"poll", "a", "--onc"}, kUndeclaredArgument, "--onc"),
      Err({"ASK", "a"}, kUnrecognisedSubcommand, "'ASK'"),
      Err({"live", "START", "q"}, kUnrecognisedSubcommand, "'START'"),
      Rec({"setup", "/help"}, R"(Some(Setup { id: "/help", mode: "listen" }))"),
      Rec({"poll", "a", "/timeout:5"}, PollA({.mode = "/timeout:5"})),
      // Values are kept whole: '=' after the first, brackets, commas.
      Rec({"poll", "a", "--session-id=x=y"}, PollA({.session_id = R"(Some("x=y"))"})),
      Rec({"poll", "a", "--session-id", "[x,y]"}, PollA({.session_id = R"(Some("[x,y]"))"})),

      // Which report comes first: a word that cannot be read, then a help
      // or version request, then words the command does not take, then the
      // checks of values, requirements and conflicts.
      Err({"poll", "-5", "--timeout"}, kInvalidValue, "--timeout: 1 required"),
      Err({"poll", "--bogus", "--once=1"}, kInvalidValue, "--once: a flag takes no value"),
      Help({"poll", "a", "--bogus", "--help"}, "Poll for incoming messages"),
      Err({"poll", "a", "--timeout", "soon", "--bogus"}, kUndeclaredArgument, "--bogus"),
      Err({"list", "--all", "--offline", "x"}, kUndeclaredArgument, "x"),
      Err({"new-alarm", "--bogus"}, kUndeclaredArgument, "--bogus"),
      Err({"--bogus", "nope"}, kUnrecognisedSubcommand, "'nope'"),
      // The version flag before a subcommand waits only for a word that
      // cannot be read and for a node left without its subcommand.
      Err({"-V", "bogus"}, kUnrecognisedSubcommand, "'bogus'"),
      Err({"--version", "live"}, kHelpShown, "Live agent subcommands"),
      Version({"--version", "setup"}),
      Version({"-V", "poll", "a", "--timeout", "soon"}),
      Version({"-V", "whoami", "extra"}),
      Version({"-V", "live", "list", "--all", "--offline"}),
  };
}

}  // namespace cli::testing
