/*
 * Supplies a table of command lines with the parse result expected for each, and turns command
 * lines and results into readable text. The first request joins the rows written out here with
 * those for the reading rules; the joined table then stays in memory and is handed out as a
 * read-only view. A row holds just the words after the program name, so the name has to be put in
 * front before the words form a full argument vector. Nothing here runs the parser or compares
 * results: a row states an expectation, and its user does the checking.
 */
#include "cli/parse_cases.h"

#include <utility>
#include <variant>

namespace cli::testing {
namespace {

using enum ParseErrorKind;

// Expected rendering of {"poll", "alpha"}, where every field except id keeps its default. Record
// rows are matched exactly, so a changed default, a new field or a different field order in the
// Poll rendering means editing this text. The two raw literals join into one string, and the space
// before the first closing delimiter is what separates "false," from "timeout". This is a
// namespace-scope object built at start-up, so parse_cases() must not be called from another
// file's static initialiser, which could run before it.
const std::string kPollDefaults =
    R"(Some(Poll { id: "alpha", mode: "listen", setup: false, live: false, psyche: false, )"
    R"(timeout: 500, session_id: None, pulse_interval: None, parent: None, once: false }))";

// Expected rendering for the `_psyche-wrapper` rows that vary only the optional last word. The
// other four fields are fixed, so a row may use this only with the words "quiro", "480", "30",
// "quiro-session". Leaving out the last word and passing "0" both expect Wrapper("0"), which pins
// the default; "yes" expects Wrapper("yes"), so the value is kept as text and not read as a number
// or a flag.
std::string Wrapper(const std::string& pulse) {
  // The quotes around pulse belong to the literals on either side, so callers pass the bare word:
  // "1" ends the text with `pulse_psyche: "1" })`. Nothing is escaped, so a value holding a quote
  // or backslash would need its rendered form passed in.
  return R"(Some(PsycheWrapper { self_id: "quiro", period: 480, gen: 30, session_name: )"
         R"("quiro-session", pulse_psyche: ")" +
         pulse + R"(" }))";
}
// Expected rendering for `live pulse-wait`. The argument is the number as it is printed after
// parsing, not as it was typed: the row for "+30" passes "30", and the row for "010" passes "10",
// which shows that a leading zero does not select octal (that would give 8).
std::string PulseWait(const std::string& seconds) {
  // No quotes go around seconds, because the field renders as a number, unlike the text fields in
  // Wrapper.
  return "Some(Live { command: PulseWait { seconds: " + seconds + " } })";
}
// Expected rendering for `live start quiro` with a varying period. The caller passes the whole
// optional value, "None" or "Some(480)", because the wrapping is part of what is checked. The row
// with 18446744073709551615, the largest unsigned 64-bit value, uses it too, while the next number
// up has an error row instead.
std::string StartPeriod(const std::string& period) {
  // pulse_psyche is fixed at false, so a row that gives --pulse-psyche has to spell out its full
  // rendering, as the one with `--period 480 --pulse-psyche` does.
  return R"(Some(Live { command: Start { id: "quiro", period: )" + period +
         ", pulse_psyche: false } })";
}

// Rows grouped by subcommand. Many come in pairs that fix a boundary: gen accepts 4294967295 and
// refuses 4294967296, and --all with --offline conflicts in either order. For new-alarm,
// --message-file is an option before the first message word and plain text after it: `5m wake
// --message-file body.txt` expects message_file None and three message words. An empty command
// line and a bare `live` expect an error of kind kHelpShown, whereas --help expects a help
// outcome, so they need Err and not Help.
std::vector<ParseCase> make_cases() {
  // Mind the kind of literal when adding rows with unusual bytes. In an ordinary literal "\xFF" is
  // one byte, but in a raw literal the same characters stay a backslash, an x and two letters. The
  // POSIX row for "b\xFF.txt" relies on this: the argument holds the raw byte, and the expected
  // rendering shows it escaped. The row after it uses ordinary literals on both sides, so there
  // the UTF-8 bytes themselves must come back. The platform condition picks one row or the other,
  // so the table has the same length on both.
  return {
      // Top level: empty command, help, version, unknown words.
      Err({}, kHelpShown, "Dovadiz kelo messaging for Claude Code"),
      Help({"--help"}, "Subcommands:"),
      Help({"-h"}, "Subcommands:"),
      Help({"help"}, "Subcommands:"),
      Help({"help", "poll"}, "Poll for incoming messages"),
      Help({"help", "ask"}, "Send a message and wait for reply (alias: ask)"),
      Err({"help", "bogus"}, kUnrecognisedSubcommand, "bogus"),
      Version({"--version"}),
      Version({"-V"}),
      // Before a subcommand the version flag is still the top level's, and
      // the tree built for the subcommand's path must carry it.
      Version({"-V", "poll", "a"}),
      Version({"--version", "poll", "a"}),
      Version({"-V", "live", "start", "q"}),
      Version({"--version", "live", "help", "start"}),
      Err({"Setup", "alpha"}, kUnrecognisedSubcommand, "Setup"),
      Err({"set", "alpha"}, kUnrecognisedSubcommand, "set"),
      Err({"listen"}, kUnrecognisedSubcommand, "listen"),
      Err({"-"}, kUnrecognisedSubcommand, "'-'"),
      Err({"--bogus"}, kUndeclaredArgument, "--bogus"),
      Err({"--bogus", "whoami"}, kUndeclaredArgument, "--bogus"),
      Err({"whoami", "extra"}, kUndeclaredArgument, "extra"),
      // At most one subcommand: a later subcommand name is a plain word.
      Err({"whoami", "list"}, kUndeclaredArgument, "list"),
      Rec({"setup", "list"}, R"(Some(Setup { id: "list", mode: "listen" }))"),
      Err({"poll", "alpha", "-V"}, kUndeclaredArgument, "-V"),

      // setup, poll
      Rec({"setup", "alpha"}, R"(Some(Setup { id: "alpha", mode: "listen" }))"),
      Rec({"setup", "alpha", "watch"}, R"(Some(Setup { id: "alpha", mode: "watch" }))"),
      Err({"setup"}, kMissingRequiredArgument, "ID"),
      Err({"setup", "a", "b", "c"}, kUndeclaredArgument, "c"),
      Rec({"setup", "--", "-x"}, R"(Some(Setup { id: "-x", mode: "listen" }))"),
      Rec({"setup", "a", "--", "b"}, R"(Some(Setup { id: "a", mode: "b" }))"),
      Rec({"setup", "\xC3\xA9lan"}, R"(Some(Setup { id: "élan", mode: "listen" }))"),
      Err({"setup", "\xFF"}, kInvalidValue, "ID"),
      Rec({"poll", "alpha"}, kPollDefaults),
      Rec({"poll", "alpha", "--timeout=0", "--pulse-interval", "30", "--once"},
          R"(Some(Poll { id: "alpha", mode: "listen", setup: false, live: false, psyche: false, )"
          R"(timeout: 0, session_id: None, pulse_interval: Some(30), parent: None, once: true }))"),
      Rec({"poll", "--once", "alpha", "--session-id", "abc", "watch", "--parent=root", "--setup",
           "--live", "--psyche", "--timeout", "+700"},
          R"(Some(Poll { id: "alpha", mode: "watch", setup: true, live: true, psyche: true, )"
          R"(timeout: 700, session_id: Some("abc"), pulse_interval: None, parent: Some("root"), )"
          R"(once: true }))"),
      Err({"poll", "alpha", "--timeout", "soon"}, kInvalidValue, "soon"),
      Err({"poll", "alpha", "--timeout", "0x10"}, kInvalidValue, "0x10"),
      Err({"poll", "alpha", "--timeout"}, kInvalidValue, "--timeout"),
      Err({"poll", "alpha", "--bogus"}, kUndeclaredArgument, "--bogus"),
      Err({"poll", "alpha", "--once=false"}, kInvalidValue, "once"),
      Err({"poll", "alpha", "--session-id", "\xC3\x28"}, kInvalidValue, "--session-id"),
      Help({"poll", "--help"}, "TCP accept timeout in milliseconds (default: 500)"),

      // send and ring, with their hidden aliases
      Rec({"ask", "alpha"}, R"(Some(Ring { target: "alpha", from: None }))"),
      Rec({"ring", "alpha", "beta"}, R"(Some(Ring { target: "alpha", from: Some("beta") }))"),
      Rec({"deliver", "alpha", "beta", "--deferred"},
          R"(Some(Send { target: "alpha", from: Some("beta"), reply_to: None, deferred: true }))"),
      Rec({"send", "alpha", "--reply-to", "bob"},
          R"(Some(Send { target: "alpha", from: None, reply_to: Some("bob"), deferred: false }))"),
      Err({"send"}, kMissingRequiredArgument, "TARGET"),

      // list, stop and the commands without arguments
      Rec({"list", "--offline"},
          "Some(List { all: false, offline: true, here: false, verbose: false })"),
      Rec({"list", "--all", "--here", "--verbose"},
          "Some(List { all: true, offline: false, here: true, verbose: true })"),
      Err({"list", "--all", "--offline"}, kConflictingArguments, "excludes"),
      Err({"list", "--offline", "--all"}, kConflictingArguments, "excludes"),
      Rec({"stop"}, "Some(Stop { id: None, all: false })"),
      Rec({"stop", "alpha", "--all"}, R"(Some(Stop { id: Some("alpha"), all: true }))"),
      Rec({"reboot"}, "Some(Reboot { id: None })"),
      Rec({"cleanup-session", "s1"}, R"(Some(CleanupSession { session_id: Some("s1") }))"),
      Rec({"whoami"}, "Some(Whoami)"),
      Rec({"gsd-setup"}, "Some(GsdSetup)"),
      Rec({"session-resume"}, "Some(SessionResume)"),
      Rec({"plugin-session-start"}, "Some(PluginSessionStart)"),
      Err({"sync-pull-async"}, kMissingRequiredArgument, "--agent"),
      Rec({"sync-pull-async", "--agent", "alpha"},
          R"(Some(SyncPullAsync { agent: "alpha", project: None }))"),
      Rec({"psyche-sync-setup", "--disable"}, "Some(PsycheSyncSetup { disable: true })"),
      Rec({"list-working"}, "Some(ListWorking { self_id: None })"),
      Rec({"doctor", "--fix"}, "Some(Doctor { fix: true })"),

      // new-alarm and its trailing message list
      Rec({"new-alarm", "alpha", "5m"},
          R"(Some(NewAlarm { self_id: "alpha", time_spec: "5m", message_file: None, message: [] }))"),
      Rec({"new-alarm", "alpha", "5m", "--message-file", "body.txt", "wake", "up"},
          R"(Some(NewAlarm { self_id: "alpha", time_spec: "5m", message_file: Some("body.txt"), )"
          R"(message: ["wake", "up"] }))"),
      Rec({"new-alarm", "alpha", "5m", "wake", "--message-file", "body.txt"},
          R"(Some(NewAlarm { self_id: "alpha", time_spec: "5m", message_file: None, )"
          R"(message: ["wake", "--message-file", "body.txt"] }))"),
      Rec({"new-alarm", "--message-file=body.txt", "alpha", "5m", "wake"},
          R"(Some(NewAlarm { self_id: "alpha", time_spec: "5m", message_file: Some("body.txt"), )"
          R"(message: ["wake"] }))"),
      Rec({"new-alarm", "alpha", "5m", "--", "--message-file", "x"},
          R"(Some(NewAlarm { self_id: "alpha", time_spec: "5m", message_file: None, )"
          R"(message: ["--message-file", "x"] }))"),
      Rec({"new-alarm", "alpha", "5m", "wake", "--", "-x"},
          R"(Some(NewAlarm { self_id: "alpha", time_spec: "5m", message_file: None, )"
          R"(message: ["wake", "--", "-x"] }))"),
      Rec({"new-alarm", "--", "alpha", "5m"},
          R"(Some(NewAlarm { self_id: "alpha", time_spec: "5m", message_file: None, message: [] }))"),
#ifdef _WIN32
      // A Windows path is UTF-16: a word that is not UTF-8 names none.
      Err({"new-alarm", "alpha", "5m", "--message-file", "b\xFF.txt"}, kInvalidValue,
          "not valid UTF-8"),
#else
      // A POSIX path is bytes, kept as given.
      Rec({"new-alarm", "alpha", "5m", "--message-file", "b\xFF.txt"},
          R"(Some(NewAlarm { self_id: "alpha", time_spec: "5m", message_file: Some("b\xFF.txt"), )"
          R"(message: [] }))"),
#endif
      // Non-ASCII survives the trip into a path and back on every platform
      // (through UTF-16 on Windows).
      Rec({"new-alarm", "alpha", "5m", "--message-file", "b\xC3\xBF\xE2\x82\xAC.txt"},
          "Some(NewAlarm { self_id: \"alpha\", time_spec: \"5m\", "
          "message_file: Some(\"b\xC3\xBF\xE2\x82\xAC.txt\"), message: [] })"),
      Err({"new-alarm", "alpha", "5m", "--bogus", "wake"}, kUndeclaredArgument, "--bogus"),
      Err({"new-alarm", "--bogus", "alpha", "5m"}, kUndeclaredArgument, "--bogus"),
      Err({"new-alarm", "alpha"}, kMissingRequiredArgument, "TIME_SPEC"),
      Err({"new-alarm", "alpha", "5m", "wake", "\xFF"}, kInvalidValue, "MESSAGE"),
      Help({"new-alarm", "alpha", "5m", "--help"}, "Schedule a one-shot timed reminder"),
      Rec({"new-alarm", "alpha", "5m", "wake", "--help"},
          R"(Some(NewAlarm { self_id: "alpha", time_spec: "5m", message_file: None, )"
          R"(message: ["wake", "--help"] }))"),

      // Hidden: retired commands, hook handlers, wrapper loops
      Rec({"signoff", "quiro"}, R"(Some(Signoff { id: "quiro", has_psyche: None }))"),
      Rec({"stash", "quiro", "yes"}, R"(Some(Stash { id: "quiro", has_psyche: Some("yes") }))"),
      Err({"signoff"}, kMissingRequiredArgument, "ID"),
      Rec({"reply", "alpha"}, R"(Some(Reply { sender: "alpha", my_id: None }))"),
      Rec({"version-remind", "1.10.9"}, R"(Some(VersionRemind { old: "1.10.9" }))"),
      Err({"version-remind"}, kMissingRequiredArgument, "OLD"),
      Rec({"hook-subagent-start"}, "Some(HookSubagentStart)"),
      Rec({"hook-subagent-stop"}, "Some(HookSubagentStop)"),
      Rec({"hook-check"}, "Some(HookCheck)"),
      Rec({"hook-idle"}, "Some(HookIdle)"),
      Rec({"hook-prompt"}, "Some(HookPrompt)"),
      Err({"hook-check", "x"}, kUndeclaredArgument, "x"),
      Rec({"_psyche-wrapper", "quiro", "480", "30", "quiro-session"}, Wrapper("0")),
      Rec({"_psyche-wrapper", "quiro", "480", "30", "quiro-session", "1"}, Wrapper("1")),
      Rec({"_psyche-wrapper", "quiro", "480", "30", "quiro-session", "0"}, Wrapper("0")),
      Rec({"_psyche-wrapper", "quiro", "480", "30", "quiro-session", "yes"}, Wrapper("yes")),
      Err({"_psyche-wrapper", "quiro", "480", "30"}, kMissingRequiredArgument, "SESSION_NAME"),
      Err({"_psyche-wrapper", "quiro", "480", "4294967296", "s"}, kInvalidValue, "4294967296"),
      Rec({"_psyche-wrapper", "quiro", "480", "4294967295", "s"},
          R"(Some(PsycheWrapper { self_id: "quiro", period: 480, gen: 4294967295, )"
          R"(session_name: "s", pulse_psyche: "0" }))"),
      // A word such as -480 is an option, never a value (see the reading rows).
      Err({"_psyche-wrapper", "quiro", "-480", "30", "s"}, kUndeclaredArgument, "-480"),
      Err({"_psyche-wrapper", "quiro", "480", "30", "s", "1", "extra"}, kUndeclaredArgument,
          "extra"),
      Rec({"_spine-wrapper", "a", "b"}, R"(Some(SpineWrapper { spine_id: "a", touch_id: "b" }))"),
      Rec({"_touch-wrapper", "a", "b"}, R"(Some(TouchWrapper { spine_id: "a", touch_id: "b" }))"),
      Err({"_touch-wrapper", "a"}, kMissingRequiredArgument, "TOUCH_ID"),
      Rec({"_echo-commune", "u", "s", "p"},
          R"(Some(EchoCommune { force: false, forward_to_self: false, source: None, )"
          R"(session_uuid: "u", self_id: "s", psyche_id: "p" }))"),
      Rec({"_echo-commune", "--source", "clear", "u", "s", "p", "--force"},
          R"(Some(EchoCommune { force: true, forward_to_self: false, source: Some("clear"), )"
          R"(session_uuid: "u", self_id: "s", psyche_id: "p" }))"),
      Rec({"_echo-commune", "u", "--forward-to-self", "s", "--source=compact", "p"},
          R"(Some(EchoCommune { force: false, forward_to_self: true, source: Some("compact"), )"
          R"(session_uuid: "u", self_id: "s", psyche_id: "p" }))"),
      Err({"_echo-commune", "u", "s"}, kMissingRequiredArgument, "PSYCHE_ID"),

      // live and the level below it
      Err({"live"}, kHelpShown, "Live agent subcommands"),
      Help({"live", "--help"}, "Start a live agent"),
      Help({"live", "help"}, "Start a live agent"),
      Help({"live", "help", "start"}, "260523-648: when set"),
      Help({"live", "start", "--help"}, "260523-648: when set"),
      Err({"live", "help", "begin"}, kUnrecognisedSubcommand, "begin"),
      Err({"live", "Start", "quiro"}, kUnrecognisedSubcommand, "Start"),
      Err({"live", "begin"}, kUnrecognisedSubcommand, "begin"),
      Err({"live", "--bogus"}, kUndeclaredArgument, "--bogus"),
      Err({"live", "-V"}, kUndeclaredArgument, "-V"),
      Err({"live", "start", "quiro", "stop"}, kUndeclaredArgument, "stop"),
      Rec({"live", "start", "quiro"}, StartPeriod("None")),
      Rec({"live", "start", "quiro", "--period", "480", "--pulse-psyche"},
          R"(Some(Live { command: Start { id: "quiro", period: Some(480), pulse_psyche: true } }))"),
      Rec({"live", "start", "quiro", "--period=480"}, StartPeriod("Some(480)")),
      Rec({"live", "start", "quiro", "--period", "+30"}, StartPeriod("Some(30)")),
      Rec({"live", "start", "quiro", "--period", "18446744073709551615"},
          StartPeriod("Some(18446744073709551615)")),
      Err({"live", "start", "quiro", "--period", "-30"}, kInvalidValue,
          "--period: 1 required PERIOD missing"),
      Err({"live", "start", "quiro", "--period=-30"}, kInvalidValue, "'-30' is not a decimal"),
      Err({"live", "start", "quiro", "--period", "3x"}, kInvalidValue, "3x"),
      Err({"live", "start", "quiro", "--period", "18446744073709551616"}, kInvalidValue,
          "18446744073709551616"),
      Err({"live", "start", "quiro", "--period"}, kInvalidValue, "--period"),
      Err({"live", "start"}, kMissingRequiredArgument, "ID"),
      Rec({"live", "stop"}, "Some(Live { command: Stop { id: None, all: false } })"),
      Rec({"live", "list"},
          "Some(Live { command: List { all: false, offline: false, here: false, verbose: false } "
          "})"),
      Rec({"live", "list", "--offline", "--here"},
          "Some(Live { command: List { all: false, offline: true, here: true, verbose: false } })"),
      Err({"live", "list", "--all", "--offline"}, kConflictingArguments, "excludes"),
      Err({"live", "list", "--offline", "--all"}, kConflictingArguments, "excludes"),
      Rec({"live", "commune"}, "Some(Live { command: Commune { self_id: None } })"),
      Rec({"live", "psyche-download"}, "Some(Live { command: PsycheDownload { self_id: None } })"),
      Rec({"live", "clear-psyche"}, "Some(Live { command: ClearPsyche { self_id: None } })"),
      Err({"live", "pulse-wait"}, kMissingRequiredArgument, "SECONDS"),
      Rec({"live", "pulse-wait", "0"}, PulseWait("0")),
      Rec({"live", "pulse-wait", "+30"}, PulseWait("30")),
      Rec({"live", "pulse-wait", "010"}, PulseWait("10")),
      Err({"live", "pulse-wait", "-1"}, kUndeclaredArgument, "-1"),
      Err({"live", "pulse-wait", "--", "-1"}, kInvalidValue, "'-1' is not a decimal"),
      Err({"live", "pulse-wait", ""}, kInvalidValue, "SECONDS"),
      Err({"live", "pulse-wait", " 1"}, kInvalidValue, "SECONDS"),
      Err({"live", "pulse-wait", "+"}, kInvalidValue, "SECONDS"),
      Rec({"live", "list-psyches"}, "Some(Live { command: ListPsyches })"),
      Err({"live", "list-psyches", "extra"}, kUndeclaredArgument, "extra"),
      Err({"live", "suppress-drift", "a"}, kMissingRequiredArgument, "PROJECT"),
      Rec({"live", "suppress-drift", "a", "b"},
          R"(Some(Live { command: SuppressDrift { self_id: "a", project: "b" } }))"),
      Rec({"live", "revive", "q", "--pulse-psyche"},
          R"(Some(Live { command: Revive { id: "q", period: None, pulse_psyche: true } }))"),
      Rec({"live", "boot-spine", "q"}, R"(Some(Live { command: BootSpine { id: "q" } }))"),
      Err({"live", "boot-spine"}, kMissingRequiredArgument, "ID"),
      Rec({"live", "signoff", "quiro"},
          R"(Some(Live { command: Signoff { id: "quiro", has_psyche: None, message: None } }))"),
      Rec({"live", "signoff", "quiro", "yes", "-m", "bye"},
          R"(Some(Live { command: Signoff { id: "quiro", has_psyche: Some("yes"), )"
          R"(message: Some("bye") } }))"),
      Rec({"live", "signoff", "--message=bye", "quiro"},
          R"(Some(Live { command: Signoff { id: "quiro", has_psyche: None, )"
          R"(message: Some("bye") } }))"),
      Err({"live", "signoff", "quiro", "-m"}, kInvalidValue, "--message"),
      Rec({"live", "amend-signoff", "quiro"},
          R"(Some(Live { command: AmendSignoff { self_id: "quiro", message: [] } }))"),
      Rec({"live", "amend-signoff", "quiro", "fixed", "the", "--verbose", "path"},
          R"(Some(Live { command: AmendSignoff { self_id: "quiro", )"
          R"(message: ["fixed", "the", "--verbose", "path"] } }))"),
      Rec({"live", "amend-signoff", "quiro", "a", "b", "c", "d", "e"},
          R"(Some(Live { command: AmendSignoff { self_id: "quiro", )"
          R"(message: ["a", "b", "c", "d", "e"] } }))"),
      Err({"live", "amend-signoff", "quiro", "--verbose", "path"}, kUndeclaredArgument,
          "--verbose"),
      Err({"live", "amend-signoff"}, kMissingRequiredArgument, "SELF_ID"),
      Rec({"live", "fork", "a", "b"},
          R"(Some(Live { command: Fork { src: "a", new_id: "b", period: None, )"
          R"(pulse_psyche: false } }))"),
      Err({"live", "fork", "a"}, kMissingRequiredArgument, "NEW_ID"),
      Rec({"live", "pick-spec"}, "Some(Live { command: PickSpec { resolve: None } })"),
      Rec({"live", "pick-spec", "--resolve", "quiro"},
          R"(Some(Live { command: PickSpec { resolve: Some("quiro") } }))"),
      Err({"live", "pick-spec", "--resolve"}, kInvalidValue, "--resolve"),
  };
}

}  // namespace

// The span points into a static vector that is not changed once built, so it and references to its
// rows stay valid until static objects are destroyed at exit. Rows keep a fixed order, those of
// make_cases() first and the reading rules after them. Duplicates are neither removed nor
// reported.
std::span<const ParseCase> parse_cases() {
  // Built on the first call by a lambda that runs at once, which lets the vector be const although
  // it is filled in steps. The language makes this initialisation happen once even if several
  // threads call together; if building throws, the next call tries again.
  static const std::vector<ParseCase> kCases = [] {
    // A non-const local, because the second group of rows is still to be appended.
    std::vector<ParseCase> cases = make_cases();
    // The vector returned by reading_rule_cases() lives until the loop ends, so its rows can be
    // bound by non-const reference and moved from. Each move takes over the row's argument list
    // and text instead of copying them.
    for (ParseCase& row : reading_rule_cases()) cases.push_back(std::move(row));
    // Returned by name without std::move, so the vector is moved or built in place and its rows
    // are not copied.
    return cases;
  }();
  // The conversion to a span takes just a pointer and a length, which is why the vector must be
  // static: with a plain local the caller would be left with a dangling view.
  return kCases;
}

// Shifts a row's words up by one to make room for the program name: {"poll", "alpha"} becomes
// {"kelo", "poll", "alpha"}. An empty row still gives one element, the command line of a bare
// call. The result owns its strings, so code that takes char pointers from them must keep the
// returned vector alive as long as the pointers are used.
std::vector<std::string> argv_of(const std::vector<std::string>& args) {
  // Element 0 is the program name, so args[i] ends up at index i + 1.
  std::vector<std::string> words{"kelo"};
  // Words are copied byte for byte, so empty words and words that are not UTF-8, both of which the
  // table contains, arrive unchanged.
  words.insert(words.end(), args.begin(), args.end());
  return words;
}

// Joins the words with ", " and adds no quotes or escapes, so the text is for people and cannot be
// split back into words. {"live", "pulse-wait", ""} gives "[live, pulse-wait, ]", and both an
// empty list and a single empty word give "[]".
std::string describe(const std::vector<std::string>& args) {
  std::string out = "[";
  for (std::size_t i = 0; i < args.size(); ++i) {
    // The separator goes before every word but the first, so no comma trails and an empty list
    // needs no special case.
    if (i > 0) out += ", ";
    // Bytes are added as they are, so a row with "\xFF" yields text that is not valid UTF-8.
    out += args[i];
  }
  return out + "]";
}

// Tries the alternatives in turn and starts each text with its own label, so outcomes of different
// alternatives never give the same text, even if the rest matches. Two outcomes can therefore be
// compared through their descriptions, as far as the rendering and messages tell them apart.
std::string describe(const ParseOutcome& outcome) {
  // Uses the same kind of rendering that record rows hold in detail, so after the label this text
  // can be set beside the expected one.
  if (const auto* cli = std::get_if<Cli>(&outcome)) return "record: " + render(*cli);
  if (const auto* help = std::get_if<HelpOutcome>(&outcome)) return "help:\n" + help->text;
  if (const auto* version = std::get_if<VersionOutcome>(&outcome)) {
    return "version: " + version->text;
  }
  // Reached once the other three alternatives are ruled out. std::get throws
  // std::bad_variant_access if the outcome holds anything but a ParseError, so a new alternative
  // in ParseOutcome needs its own branch above this line.
  const auto& error = std::get<ParseError>(outcome);
  // The kind is included as well as the message, so two errors with equal wording but different
  // kinds still differ. Its name is made a std::string first so that + can join it to the
  // literals.
  return "error (" + std::string(kind_name(error.kind)) + "):\n" + error.message;
}

}  // namespace cli::testing
