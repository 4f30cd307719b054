// Typed records that a successful parse of the kelo command line yields.
//
// Every struct's fields are named after the argument ids of its subcommand and
// stand in the subcommand's declaration order. Two levels share variant names
// (Stop, List, Signoff), so the top level lives in `cli::cmd` and the level
// below `live` in `cli::live`.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace cli {

namespace live {
// The id is a plain string because the record has no way to show it as absent; arguments that may
// be left out are optionals or flags instead.
struct Start {
  std::string id;
  // An empty optional means no value is held, which is not the same as a held 0: rendering prints
  // the first as None and the second as Some(0).
  std::optional<std::uint64_t> period;
  bool pulse_psyche = false;
};
// The record can hold an id and the all flag together. A rule that two arguments exclude each
// other belongs to the grammar's conflicts_with, which the parser tree enforces, not to this type.
struct Stop {
  std::optional<std::string> id;
  bool all = false;
};
struct List {
  bool all = false;
  bool offline = false;
  bool here = false;
  bool verbose = false;
};
struct Commune {
  std::optional<std::string> self_id;
};
struct PulseWait {
  // A plain integer cannot tell "never filled in" from a real 0, so code that needs that
  // difference must use an optional, as period does elsewhere.
  std::uint64_t seconds = 0;
};
// Carries no data: being the active alternative of LiveCommands is the whole message. It renders
// as its bare name, without braces.
struct ListPsyches {};
struct PsycheDownload {
  std::optional<std::string> self_id;
};
struct ClearPsyche {
  std::optional<std::string> self_id;
};
struct SuppressDrift {
  std::string self_id;
  std::string project;
};
struct Revive {
  std::string id;
  std::optional<std::uint64_t> period;
  bool pulse_psyche = false;
};
struct BootSpine {
  std::string id;
};
struct Signoff {
  std::string id;
  std::optional<std::string> has_psyche;
  // One optional text, unlike the word list in AmendSignoff, so the two message fields render
  // differently: None or Some("...") here, [...] there.
  std::optional<std::string> message;
};
struct AmendSignoff {
  std::string self_id;
  // Keeps the words apart as separate elements. An empty list is a valid value and renders as [].
  std::vector<std::string> message;
};
struct Fork {
  std::string src;
  std::string new_id;
  std::optional<std::uint64_t> period;
  bool pulse_psyche = false;
};
struct PickSpec {
  std::optional<std::string> resolve;
};
}  // namespace live

using LiveCommands =
    std::variant<live::Start, live::Stop, live::List, live::Commune, live::PulseWait,
                 live::ListPsyches, live::PsycheDownload, live::ClearPsyche, live::SuppressDrift,
                 live::Revive, live::BootSpine, live::Signoff, live::AmendSignoff, live::Fork,
                 live::PickSpec>;

namespace cmd {
struct Setup {
  std::string id;
  std::string mode;
};
struct Poll {
  std::string id;
  std::string mode;
  bool setup = false;
  bool live = false;
  bool psyche = false;
  std::uint64_t timeout = 0;
  std::optional<std::string> session_id;
  std::optional<std::uint64_t> pulse_interval;
  std::optional<std::string> parent;
  bool once = false;
};
struct Send {
  std::string target;
  std::optional<std::string> from;
  std::optional<std::string> reply_to;
  bool deferred = false;
};
struct Ring {
  std::string target;
  std::optional<std::string> from;
};
// Same fields as live::List but a separate type, so a visitor over Commands and one over
// LiveCommands each need their own handling.
struct List {
  bool all = false;
  bool offline = false;
  bool here = false;
  bool verbose = false;
};
struct Whoami {};
struct Stop {
  std::optional<std::string> id;
  bool all = false;
};
struct CleanupSession {
  std::optional<std::string> session_id;
};
struct GsdSetup {};
struct Reboot {
  std::optional<std::string> id;
};
struct Signoff {
  std::string id;
  std::optional<std::string> has_psyche;
};
struct Stash {
  std::string id;
  std::optional<std::string> has_psyche;
};
struct Reply {
  std::string sender;
  std::optional<std::string> my_id;
};
struct SessionResume {};
struct PluginSessionStart {};
struct SyncPullAsync {
  std::string agent;
  std::optional<std::string> project;
};
struct PsycheSyncSetup {
  bool disable = false;
};
struct Live {
  // Holds one record of the level below. A default-constructed Live would already contain a
  // live::Start with an empty id, so the chosen record has to be assigned explicitly.
  LiveCommands command;
};
struct NewAlarm {
  std::string self_id;
  std::string time_spec;
  // Kept as a path rather than a string so that the platform's native form survives; rendering
  // treats the two kinds differently.
  std::optional<std::filesystem::path> message_file;
  std::vector<std::string> message;
};
struct VersionRemind {
  std::string old;
};
struct HookSubagentStart {};
struct HookSubagentStop {};
struct ListWorking {
  std::optional<std::string> self_id;
};
struct PsycheWrapper {
  std::string self_id;
  std::uint64_t period = 0;
  // 32 bits wide, unlike period. The argument type in the grammar must match, so that the check
  // against kU32Max rejects larger numbers before they could be truncated here.
  std::uint32_t gen = 0;
  std::string session_name;
  // Text here, while Start, Revive and Fork hold a flag of the same name; a value such as "1" is
  // kept as written.
  std::string pulse_psyche;
};
struct SpineWrapper {
  std::string spine_id;
  std::string touch_id;
};
// Same shape as SpineWrapper. Only the type tells the two commands apart, so merging them would
// lose which one was chosen.
struct TouchWrapper {
  std::string spine_id;
  std::string touch_id;
};
struct HookCheck {};
struct HookIdle {};
struct HookPrompt {};
struct Doctor {
  bool fix = false;
};
struct EchoCommune {
  bool force = false;
  bool forward_to_self = false;
  std::optional<std::string> source;
  // Three strings in a row: aggregate initialisation with two of them swapped would still compile,
  // so keep their order when editing.
  std::string session_uuid;
  std::string self_id;
  std::string psyche_id;
};
}  // namespace cmd

using Commands =
    std::variant<cmd::Setup, cmd::Poll, cmd::Send, cmd::Ring, cmd::List, cmd::Whoami, cmd::Stop,
                 cmd::CleanupSession, cmd::GsdSetup, cmd::Reboot, cmd::Signoff, cmd::Stash,
                 cmd::Reply, cmd::SessionResume, cmd::PluginSessionStart, cmd::SyncPullAsync,
                 cmd::PsycheSyncSetup, cmd::Live, cmd::NewAlarm, cmd::VersionRemind,
                 cmd::HookSubagentStart, cmd::HookSubagentStop, cmd::ListWorking,
                 cmd::PsycheWrapper, cmd::SpineWrapper, cmd::TouchWrapper, cmd::HookCheck,
                 cmd::HookIdle, cmd::HookPrompt, cmd::Doctor, cmd::EchoCommune>;

struct Cli {
  // Empty when no subcommand was given, which the top level allows. The optional is needed because
  // a default-constructed Commands is not empty but holds a cmd::Setup.
  std::optional<Commands> command;
};

}  // namespace cli
