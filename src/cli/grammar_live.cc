// Declarations of the 15 subcommands under `live`, in definition order.
#include "cli/grammar.h"

namespace cli {
namespace {

using enum ArgForm;
using enum ArgType;

// An absent `--period` leaves no entry in the match result, so a given 0 stays distinct from none.
// Help strings are compared byte for byte with the page files, so an edit needs the pages written
// anew.
constexpr ArgDecl kStartArgs[] = {
    {.id = "id", .required = true},
    {.id = "period", .form = kOption, .type = kOptionalU64},
    {.id = "pulse_psyche",
     .form = kOption,
     .type = kFlag,
     .help = "260523-648: when set, routine cadence wakes (PULSE_TRIGGER) invoke the Psyche LLM "
             "resume turn. When unset (default), cadence wakes fire only the echo-commune gate"},
};
// Neither entry is required and no conflict is declared, so the declarations admit an id, `--all`,
// both or neither.
constexpr ArgDecl kStopArgs[] = {
    {.id = "id", .type = kOptionalText},
    {.id = "all", .form = kOption, .type = kFlag},
};
// `conflicts_with` names the other argument by its `id`, so renaming `all` means changing both
// places. `--here` and `--verbose` combine with either.
constexpr ArgDecl kListArgs[] = {
    {.id = "all",
     .form = kOption,
     .type = kFlag,
     .help = "Include offline live agents alongside online ones"},
    {.id = "offline",
     .form = kOption,
     .type = kFlag,
     .conflicts_with = "all",
     .help = "Show only offline live agents (mutually exclusive with --all)"},
    {.id = "here",
     .form = kOption,
     .type = kFlag,
     .help = "Filter live agents by current-cwd repo-name overlap (project_history)"},
    {.id = "verbose",
     .form = kOption,
     .type = kFlag,
     .help = "Show full per-agent info.json dump and pending count. Default emits one terse "
             "`{TAG}:{id}` line per agent"},
};
// There is no argument for the message, since its body comes from stdin.
constexpr ArgDecl kCommuneArgs[] = {
    {.id = "self_id", .type = kOptionalText},
};
// A word that does not convert to an unsigned 64-bit number ends as kInvalidValue, a missing one
// as kMissingRequiredArgument.
constexpr ArgDecl kPulseWaitArgs[] = {
    {.id = "seconds", .type = kU64, .required = true},
};
constexpr ArgDecl kPsycheDownloadArgs[] = {
    {.id = "self_id", .type = kOptionalText},
};
constexpr ArgDecl kClearPsycheArgs[] = {
    {.id = "self_id", .type = kOptionalText},
};
// The marker is kept per pair of these, so neither can be left out.
constexpr ArgDecl kSuppressDriftArgs[] = {
    {.id = "self_id", .required = true},
    {.id = "project", .required = true},
};
// A separate copy of the arguments of `start`: a change to `period` or `pulse_psyche` there has to
// be repeated here and in kForkArgs.
constexpr ArgDecl kReviveArgs[] = {
    {.id = "id", .required = true},
    {.id = "period", .form = kOption, .type = kOptionalU64},
    {.id = "pulse_psyche",
     .form = kOption,
     .type = kFlag,
     .help = "260523-648: see LiveCommands::Start"},
};
constexpr ArgDecl kBootSpineArgs[] = {
    {.id = "id", .required = true},
};
// `has_psyche` is optional text and not a flag: it takes a word, as `yes` in `live signoff a1 yes
// -m done`, and the declared type does not limit which word.
constexpr ArgDecl kSignoffArgs[] = {
    {.id = "id", .required = true},
    {.id = "has_psyche", .type = kOptionalText},
    {.id = "message",
     .form = kOption,
     .short_form = 'm',
     .type = kOptionalText,
     .help = "Optional final commune message bundled with signoff"},
};
// `message` gathers several words into one vector of strings, so it stands last.
constexpr ArgDecl kAmendSignoffArgs[] = {
    {.id = "self_id", .required = true},
    {.id = "message", .type = kTextList, .trailing = true},
};
// The grammar asks only that both ids be present; the conditions in their help texts are not
// declared here. The last two arguments serve the `live start` that ends the command.
constexpr ArgDecl kForkArgs[] = {
    {.id = "src",
     .required = true,
     .help = "Source agent ID — must have an existing context file in psyches/tracked/"},
    {.id = "new_id",
     .required = true,
     .help = "New agent ID — must not already have an keloery perch"},
    {.id = "period", .form = kOption, .type = kOptionalU64},
    {.id = "pulse_psyche",
     .form = kOption,
     .type = kFlag,
     .help = "260523-648: see LiveCommands::Start"},
};
// Giving `--resolve` selects the other kind of spec, so its absence must stay visible: an optional
// argument left out has no entry.
constexpr ArgDecl kPickSpecArgs[] = {
    {.id = "resolve",
     .form = kOption,
     .type = kOptionalText,
     .help = "Resolve a user-typed agent name against project + keloery state. When set, output "
             "kind is \"resolve\" instead of auto/pick/prompt-new"},
};

}  // namespace

// Help lists the entries in this order, and kListedLive in the help test repeats it. A new entry
// needs the extent raised, and the file count of 47 in the help page test (1 + 31 + 15) with it.
// node_at in parse.cc picks a declaration by index and matches built nodes by its address, so
// entries are used in place, not copied.
constinit const SubcommandDecl kLiveCommandDecls[15] = {
    {.name = "start", .variant = "Start", .about = "Start a live agent", .args = kStartArgs},
    {.name = "stop",
     .variant = "Stop",
     .about = "Stop a live agent or all live agents",
     .args = kStopArgs},
    {.name = "list",
     .variant = "List",
     .about = "List live agents. Default emits one terse line per agent (TAG:id). Pass --verbose "
              "for the full info.json dump and pending counts. Use --all to include offline, "
              "--offline for offline-only, --here to filter by current repo",
     .args = kListArgs},
    {.name = "commune",
     .variant = "Commune",
     .about = "Send a communal update (reads message body from stdin)",
     .args = kCommuneArgs},
    {.name = "pulse-wait",
     .variant = "PulseWait",
     .about = "Wait for a pulse",
     .args = kPulseWaitArgs},
    {.name = "list-psyches", .variant = "ListPsyches", .about = "List psyche processes"},
    {.name = "psyche-download",
     .variant = "PsycheDownload",
     .about = "Download psyche state",
     .args = kPsycheDownloadArgs},
    {.name = "clear-psyche",
     .variant = "ClearPsyche",
     .about = "Clear psyche state",
     .args = kClearPsycheArgs},
    {.name = "suppress-drift",
     .variant = "SuppressDrift",
     .about = "Write a per-(self_id, project) drift suppression marker so future psyche-download "
              "invocations skip the same-project drift directive (D-09 \"Don't ask again\" option)",
     .args = kSuppressDriftArgs},
    {.name = "revive", .variant = "Revive", .about = "Revive a live agent", .args = kReviveArgs},
    {.name = "boot-spine",
     .variant = "BootSpine",
     .about = "Start the Spine supervisor",
     .args = kBootSpineArgs},
    {.name = "signoff",
     .variant = "Signoff",
     .about = "Graceful signoff with INIT_SIGNOFF",
     .args = kSignoffArgs},
    {.name = "amend-signoff",
     .variant = "AmendSignoff",
     .about = "Amend Psyche context after signoff with additional notes",
     .args = kAmendSignoffArgs},
    {.name = "fork",
     .variant = "Fork",
     .about = "Fork an existing live agent's psyche state to a new ID and start it. Copies "
              "{src}.md and {src}-memformat.xml from psyche_dir, then runs `live start <new_id>`. "
              "Both ids are validated against id_validate regex",
     .args = kForkArgs},
    {.name = "pick-spec",
     .variant = "PickSpec",
     .about = "Build an AskUserQuestion-ready JSON spec for /zib:live no-arg picker. Without "
              "--resolve, emits an `auto`/`pick`/`prompt-new` spec based on project-local repo "
              "history. With --resolve <name>, emits a `resolve` spec describing cross-repo "
              "collision state for that name",
     .args = kPickSpecArgs},
};

}  // namespace cli
