// Declarations of the 31 top-level subcommands, in definition order.
//
// Texts are what users and the agent host read in help output, so they are
// kept verbatim, including their internal references.
#include "cli/grammar.h"

namespace cli {
namespace {

using enum ArgForm;
using enum ArgType;

// Callers of older releases pass only the three positionals; the flags and
// `--source` sit in front of them in the table.
constexpr const char* kEchoCommuneSourceHelp =
    "FIRE-EC source distinction (`clear` | `compact`). Threaded into `run_echo_commune` so the "
    "post-/clear re-hydration path can select a RE-EMIT prompt (echo current snapshot verbatim) "
    "instead of the cadence DELTA-summary prompt. Absent for cadence/orphan fires (the delta "
    "prompt is the default). Optional flag — placed before the positionals so backward-compat "
    "callers without `--source` still parse (the command-line parser reads flags ahead of "
    "positionals)";

// What an entry leaves out comes from the ArgDecl defaults: no form means positional, no type
// means kText. So `id` is a required positional text, while `mode` may be omitted and then holds
// "listen". Positionals are filled in table order: `setup a b` gives id "a" and mode "b". The
// entries must also match the fields of the record in name, order and type.
constexpr ArgDecl kSetupArgs[] = {
    {.id = "id", .required = true},
    {.id = "mode", .default_value = "listen"},
};
// `timeout` has a default, so its field is a plain number, while `pulse_interval` has none and is
// optional, which keeps "not given" apart from any number, zero included. The default is stored as
// text and has to parse as a decimal; the help text repeats it, so the two change together. Ids
// with underscores become dashed options, such as `--session-id`.
constexpr ArgDecl kPollArgs[] = {
    {.id = "id", .required = true},
    {.id = "mode", .default_value = "listen"},
    {.id = "setup", .form = kOption, .type = kFlag},
    {.id = "live", .form = kOption, .type = kFlag},
    {.id = "psyche", .form = kOption, .type = kFlag},
    {.id = "timeout",
     .form = kOption,
     .type = kU64,
     .default_value = "500",
     .help = "TCP accept timeout in milliseconds (default: 500)"},
    {.id = "session_id",
     .form = kOption,
     .type = kOptionalText,
     .help = "Use this session ID instead of generating one (accepts Claude Code UUID)"},
    {.id = "pulse_interval",
     .form = kOption,
     .type = kOptionalU64,
     .help = "Pulse interval in seconds. Emit PULSE_TRIGGER and exit after this many seconds with "
             "no message"},
    {.id = "parent",
     .form = kOption,
     .type = kOptionalText,
     .help = "Phase 25.4 D-01/D-02: explicit parent id for nested perch-path composition. When "
             "set, perch-path writes (info.json, ready, status, inbox/) land under "
             "`keloery/<parent>/nested/<id>/`. When omitted, behavior is unchanged (flat). Passed "
             "by the Psyche wrapper at `src/live/wrapper/mod::poll_psyche`. See "
             "`.planning/phases/25.4-.../25.4-CONTEXT.md` (D-02, D-04)"},
    {.id = "once",
     .form = kOption,
     .type = kFlag,
     .help = "Exit after delivering one event (legacy one-shot mode for Bash fallback callers). "
             "Default behavior is stream mode (long-running, one <EVENT> line per delivery)"},
};
// `send a b` sets target to "a" and from to "b"; the options may be given without using up either
// position. The id `reply_to` yields `--reply-to`, which the description of the `reply` subcommand
// also quotes, so renaming it means changing that text too.
constexpr ArgDecl kSendArgs[] = {
    {.id = "target", .required = true},
    {.id = "from", .type = kOptionalText},
    {.id = "reply_to", .form = kOption, .type = kOptionalText, .help = "Reply to a sender"},
    {.id = "deferred",
     .form = kOption,
     .type = kFlag,
     .help = "Deferred delivery: spool only, no TCP wake. Hooks deliver on natural cadence"},
};
// Has the two positionals of send but none of its options, so `ring` accepts neither `--reply-to`
// nor `--deferred`.
constexpr ArgDecl kRingArgs[] = {
    {.id = "target", .required = true},
    {.id = "from", .type = kOptionalText},
};
// The exclusion between `all` and `offline` is declared once, on `offline`. It names the other
// argument by id, "all", and not by its option spelling, and that id must be declared in this same
// table. `here` and `verbose` carry no such restriction and combine with either.
constexpr ArgDecl kListArgs[] = {
    {.id = "all",
     .form = kOption,
     .type = kFlag,
     .help = "Include offline perches alongside online ones"},
    {.id = "offline",
     .form = kOption,
     .type = kFlag,
     .conflicts_with = "all",
     .help = "Show only offline perches (mutually exclusive with --all)"},
    {.id = "here",
     .form = kOption,
     .type = kFlag,
     .help = "Filter perches by current-cwd repo-name overlap (project_history)"},
    {.id = "verbose",
     .form = kOption,
     .type = kFlag,
     .help = "Show full per-agent info.json dump and pending count. Default emits one terse "
             "`{TAG}:{id}` line per agent"},
};
// Neither argument is required and no conflict is declared, so the record can hold an id, the
// flag, both or neither. The code that runs the command has to tell these four cases apart.
constexpr ArgDecl kStopArgs[] = {
    {.id = "id", .type = kOptionalText},
    {.id = "all", .form = kOption, .type = kFlag},
};
// The same id is an option in poll and a positional here. Ids have to be unique only within one
// subcommand.
constexpr ArgDecl kCleanupSessionArgs[] = {
    {.id = "session_id", .type = kOptionalText},
};
// An omitted id reaches the record as nullopt, which is distinct from an id given as empty text.
constexpr ArgDecl kRebootArgs[] = {
    {.id = "id", .type = kOptionalText},
};
// `has_psyche` is optional text and not a flag, whatever its name suggests: it takes a second
// word, so `signoff a 1` stores "1". A positional cannot be a kFlag, since a flag takes no value.
constexpr ArgDecl kSignoffArgs[] = {
    {.id = "id", .required = true},
    {.id = "has_psyche", .type = kOptionalText},
};
// Has the same shape as the signoff table, but stands alone because each subcommand is compared
// with its own record.
constexpr ArgDecl kStashArgs[] = {
    {.id = "id", .required = true},
    {.id = "has_psyche", .type = kOptionalText},
};
// The required `sender` has to stay in front: with the optional `my_id` first, a single word would
// go to the wrong argument.
constexpr ArgDecl kReplyArgs[] = {
    {.id = "sender", .required = true},
    {.id = "my_id", .type = kOptionalText},
};
// `agent` is an option that is nevertheless required, so `--agent` and a value must appear. Its
// field is plain text without a default; `project` may be missing and is then nullopt.
constexpr ArgDecl kSyncPullAsyncArgs[] = {
    {.id = "agent", .form = kOption, .required = true},
    {.id = "project", .form = kOption, .type = kOptionalText},
};
// A flag gets a value whether given or not, so the bare subcommand is valid and stores false.
constexpr ArgDecl kPsycheSyncSetupArgs[] = {
    {.id = "disable",
     .form = kOption,
     .type = kFlag,
     .help = "Force-disable sync (D-19 user-driven hard stop)"},
};
// `message` has to come last because it is trailing: after its first word it takes everything that
// follows, even words that look like options. In `new-alarm a 5m wake --message-file b` the list
// becomes "wake", "--message-file", "b" and the path stays absent, so the option has to be written
// before the message. Without any message words the list is empty, which is not an error.
// `message_file` is a path type, so its bytes need not be UTF-8.
constexpr ArgDecl kNewAlarmArgs[] = {
    {.id = "self_id", .required = true},
    {.id = "time_spec", .required = true},
    {.id = "message_file",
     .form = kOption,
     .type = kOptionalPath,
     .help = "Optional path to a file whose contents are used as the alarm body. Takes precedence "
             "over stdin when set. Positional message args still win over both (MSYS-safe "
             "transports, D-14)"},
    {.id = "message", .type = kTextList, .trailing = true},
};
// The version is plain text, so "1.10.9" is handed on as written and nothing at this level checks
// its form. There is no default, and leaving it out is an error.
constexpr ArgDecl kVersionRemindArgs[] = {
    {.id = "old",
     .required = true,
     .help = "The previous version to roll the sentinel back to (e.g. `1.10.9`). MUST match the "
             "`old` value from the <zib-version-changelog> block Claude received — the subcommand "
             "has no way to infer it otherwise"},
};
// Optional here, although new-alarm requires an argument with the same id; the tables do not
// influence one another.
constexpr ArgDecl kListWorkingArgs[] = {
    {.id = "self_id", .type = kOptionalText},
};
// All five are positionals, so this order is the order in which the process that starts the
// wrapper must pass its words: `_psyche-wrapper quiro 480 30 quiro-session 1` sets period to 480
// and gen to 30. `gen` is limited to 32 bits, so 4294967296 is out of range for it but not for
// `period`. Only the last word may be left out and then reads "0"; it is text, so the comparison
// with "1" is a string comparison.
constexpr ArgDecl kPsycheWrapperArgs[] = {
    {.id = "self_id", .required = true},
    {.id = "period", .type = kU64, .required = true},
    {.id = "gen", .type = kU32, .required = true},
    {.id = "session_name", .required = true},
    {.id = "pulse_psyche",
     .default_value = "0",
     .help = "260523-648: pulse-psyche gate passed as positional `\"1\"`/`\"0\"`. Parsed via `arg "
             "== \"1\"` inside the dispatch arm. Trailing slot per argv ordering `[wrapper, id, "
             "period, gen, session_name, pulse_psyche]`"},
};
// Both are required texts, so nothing but their order tells them apart: the caller has to pass
// spine_id first and touch_id second.
constexpr ArgDecl kSpineWrapperArgs[] = {
    {.id = "spine_id", .required = true},
    {.id = "touch_id", .required = true},
};
// Takes the same two words in the same order as the Spine wrapper. A change to one table does not
// carry over to the other.
constexpr ArgDecl kTouchWrapperArgs[] = {
    {.id = "spine_id", .required = true},
    {.id = "touch_id", .required = true},
};
// Without `--fix` the field is false, so a plain `doctor` is a complete command line.
constexpr ArgDecl kDoctorArgs[] = {
    {.id = "fix",
     .form = kOption,
     .type = kFlag,
     .help = "Auto-fix issues (clean stale perches, registry entries)"},
};
// Options do not count as positions, so `_echo-commune u s p` sets session_uuid to "u", self_id to
// "s" and psyche_id to "p", with both flags false and no source. The order in the table still
// matters for the record: its fields follow the same sequence, which is why a match result without
// any values is reported as missing `force` first. New positionals belong after the present ones,
// or existing callers' words would shift to other arguments.
constexpr ArgDecl kEchoCommuneArgs[] = {
    {.id = "force",
     .form = kOption,
     .type = kFlag,
     .help = "Phase 29 D12: bypass cadence + sentinel gates (wrapper-side check). PRESERVES the "
             "`KELO_ECHO_COMMUNE` recursion guard and the freshness invariant (no `--resume`) "
             "unconditionally. Defaults to false so the existing Stop-hook and cadence callers "
             "stay backward compatible"},
    {.id = "forward_to_self",
     .form = kOption,
     .type = kFlag,
     .help =
         "Phase 29 D8: when true, the subprocess dual-dispatches the `<EVENT type=\"echo_commune\" "
         "...>` envelope to Self's inbox in addition to the existing Psyche-bundle delivery. "
         "Defaults to false so cadence + Stop-hook fires stay Psyche-only"},
    {.id = "source", .form = kOption, .type = kOptionalText, .help = kEchoCommuneSourceHelp},
    {.id = "session_uuid", .required = true},
    {.id = "self_id", .required = true},
    {.id = "psyche_id", .required = true},
};

}  // namespace

// The position of an entry is the index of its record in Commands, so an entry is added, moved or
// removed in both places at once. The static assertions notice a different count; a swapped order
// is found only by comparing names and fields. `args` and `subcommands` are spans, which own
// nothing and point at arrays that live for the whole program. Constant initialisation lets other
// static objects read the table during their own start-up. Entries without `args`, such as whoami,
// take no arguments, and `live` has `subcommands` instead, which makes a further word mandatory.
constinit const SubcommandDecl kTopLevelCommandDecls[31] = {
    {.name = "setup",
     .variant = "Setup",
     .about = "Register a perch (listener inbox)",
     .args = kSetupArgs},
    {.name = "poll", .variant = "Poll", .about = "Poll for incoming messages", .args = kPollArgs},
    {.name = "send",
     .variant = "Send",
     .about = "Send a message to a target perch (fire-and-forget)",
     .alias = "deliver",
     .args = kSendArgs},
    {.name = "ring",
     .variant = "Ring",
     .about = "Send a message and wait for reply (alias: ask)",
     .alias = "ask",
     .args = kRingArgs},
    {.name = "list",
     .variant = "List",
     .about = "List active perches. Default emits one terse line per agent (TAG:id). Pass "
              "--verbose for the full info.json dump and pending counts. Use --all to include "
              "offline, --offline for offline-only, --here to filter by current repo (matched via "
              "info.json.project_history overlap)",
     .args = kListArgs},
    {.name = "whoami",
     .variant = "Whoami",
     .about = "Identify which active perch belongs to this session"},
    {.name = "stop", .variant = "Stop", .about = "Stop a perch or all perches", .args = kStopArgs},
    {.name = "cleanup-session",
     .variant = "CleanupSession",
     .about = "Clean up a session",
     .args = kCleanupSessionArgs},
    {.name = "gsd-setup", .variant = "GsdSetup", .about = "Set up GSD workflow"},
    {.name = "reboot", .variant = "Reboot", .about = "Reboot an agent", .args = kRebootArgs},
    {.name = "signoff",
     .variant = "Signoff",
     .about = "Deprecated: use `live signoff` instead",
     .listed = false,
     .args = kSignoffArgs},
    {.name = "stash",
     .variant = "Stash",
     .about = "Deprecated: use signoff instead",
     .listed = false,
     .args = kStashArgs},
    {.name = "reply",
     .variant = "Reply",
     .about = "Deprecated: use `send --reply-to` instead",
     .listed = false,
     .args = kReplyArgs},
    {.name = "session-resume", .variant = "SessionResume", .about = "Resume a session"},
    {.name = "plugin-session-start",
     .variant = "PluginSessionStart",
     .about = "Plugin SessionStart hook handler (env var injection + session-resume)"},
    {.name = "sync-pull-async",
     .variant = "SyncPullAsync",
     .about = "Phase 35: fire-and-forget pull for the UserPromptSubmit detached child. Always "
              "exits 0; silent on no-op (D-14). Not user-facing",
     .args = kSyncPullAsyncArgs},
    {.name = "psyche-sync-setup",
     .variant = "PsycheSyncSetup",
     .about = "Phase 35: unified setup driver (auto + manual paths both route through here). "
              "Idempotent; safe to re-run",
     .args = kPsycheSyncSetupArgs},
    {.name = "live",
     .variant = "Live",
     .about = "Live agent subcommands",
     .subcommands = kLiveCommandDecls},
    {.name = "new-alarm",
     .variant = "NewAlarm",
     .about = "Schedule a one-shot timed reminder. The Self listener owns firing (relocated under "
              "$KELO in Phase 18.7)",
     .args = kNewAlarmArgs},
    {.name = "version-remind",
     .variant = "VersionRemind",
     .about = "DEPRECATED (hotfix-260517-6om): 'Remind me later' AUQ option removed in v1.10.12 "
              "due to infinite-loop risk (sentinel rollback → next Stop fires immediately → loop). "
              "Subcommand retained for any in-flight invocations from older block payloads; do NOT "
              "advertise. Future cleanup: full removal in a later milestone",
     .listed = false,
     .args = kVersionRemindArgs},
    {.name = "hook-subagent-start",
     .variant = "HookSubagentStart",
     .about = "Hidden: SubagentStart hook handler (reads stdin JSON)",
     .listed = false},
    {.name = "hook-subagent-stop",
     .variant = "HookSubagentStop",
     .about = "Hidden: SubagentStop hook handler (reads stdin JSON)",
     .listed = false},
    {.name = "list-working",
     .variant = "ListWorking",
     .about = "List active working perches",
     .args = kListWorkingArgs},
    {.name = "_psyche-wrapper",
     .variant = "PsycheWrapper",
     .about = "Hidden: Psyche wrapper loop (spawned by live start)",
     .listed = false,
     .args = kPsycheWrapperArgs},
    {.name = "_spine-wrapper",
     .variant = "SpineWrapper",
     .about = "Hidden: Spine wrapper loop (spawned by boot-spine)",
     .listed = false,
     .args = kSpineWrapperArgs},
    {.name = "_touch-wrapper",
     .variant = "TouchWrapper",
     .about = "Hidden: Touch health-check loop (spawned by Spine wrapper)",
     .listed = false,
     .args = kTouchWrapperArgs},
    {.name = "hook-check",
     .variant = "HookCheck",
     .about = "Hidden: PreToolUse hook handler (reads stdin JSON)",
     .listed = false},
    {.name = "hook-idle",
     .variant = "HookIdle",
     .about = "Hidden: Notification|idle_prompt hook handler (reads stdin JSON)",
     .listed = false},
    {.name = "hook-prompt",
     .variant = "HookPrompt",
     .about = "Hidden: UserPromptSubmit hook handler (reads stdin JSON)",
     .listed = false},
    {.name = "doctor",
     .variant = "Doctor",
     .about = "Run diagnostic checks on kelo/zib health",
     .args = kDoctorArgs},
    {.name = "_echo-commune",
     .variant = "EchoCommune",
     .about =
         "Hidden: Echo commune handler (spawned by wrapper sentinel or Phase 29 trigger paths)",
     .listed = false,
     .args = kEchoCommuneArgs},
};

}  // namespace cli
