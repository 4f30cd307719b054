// One field list per record: its variant name and (name, member) pairs in
// definition order. Filling, rendering and the declaration check all walk
// these lists, so no record has a hand-written fill or render function.
#pragma once

#include <string_view>
#include <tuple>

#include "cli/records.h"

namespace cli {

// Member stays a template parameter so that each field keeps its static type. Fields of one record
// therefore differ in type and are held in a tuple, not an array; a value is reached as
// record.*field.member.
template <class Record, class Member>
struct Field {
  std::string_view name;
  Member Record::*member;
};

// Deduces both types from the member pointer, so a field list needs to give nothing but the
// member.
template <class Record, class Member>
constexpr Field<Record, Member> make_field(std::string_view name, Member Record::*member) {
  return {name, member};
}

// "cmd::PsycheWrapper" -> "PsycheWrapper".
constexpr std::string_view unqualified(std::string_view name) {
  // The last "::" counts, so any depth of qualification is dropped: in "cmd::PsycheWrapper" it is
  // found at 3 and the name starts at 5. Without the npos test, npos + 2 would wrap round to 1 and
  // cut off the first letter of a plain name.
  const auto colon = name.rfind("::");
  return colon == std::string_view::npos ? name : name.substr(colon + 2);
}

// Left undefined here, so using a record that has no CLI_RECORD line fails to compile instead of
// passing as a record without fields.
template <class Record>
struct RecordFields;  // specialised once per record below

// The field name is the member's own spelling, so the two cannot differ.
#define CLI_FIELD(member) make_field(#member, &R::member)
// R has to be declared before kFields, because each CLI_FIELD in the list expands to &R::member
// inside this struct. #Type keeps the namespace as written, hence unqualified. With no fields
// listed, kFields is an empty tuple.
#define CLI_RECORD(Type, ...)                                     \
  template <>                                                     \
  struct RecordFields<Type> {                                     \
    using R = Type;                                               \
    static constexpr std::string_view kName = unqualified(#Type); \
    static constexpr auto kFields = std::make_tuple(__VA_ARGS__); \
  }

CLI_RECORD(live::Start, CLI_FIELD(id), CLI_FIELD(period), CLI_FIELD(pulse_psyche));
// The variant name here is "Stop", the same as for cmd::Stop below, so kName alone does not tell
// the two records apart; the specialised type does.
CLI_RECORD(live::Stop, CLI_FIELD(id), CLI_FIELD(all));
CLI_RECORD(live::List, CLI_FIELD(all), CLI_FIELD(offline), CLI_FIELD(here), CLI_FIELD(verbose));
CLI_RECORD(live::Commune, CLI_FIELD(self_id));
CLI_RECORD(live::PulseWait, CLI_FIELD(seconds));
CLI_RECORD(live::ListPsyches);
CLI_RECORD(live::PsycheDownload, CLI_FIELD(self_id));
CLI_RECORD(live::ClearPsyche, CLI_FIELD(self_id));
CLI_RECORD(live::SuppressDrift, CLI_FIELD(self_id), CLI_FIELD(project));
CLI_RECORD(live::Revive, CLI_FIELD(id), CLI_FIELD(period), CLI_FIELD(pulse_psyche));
CLI_RECORD(live::BootSpine, CLI_FIELD(id));
CLI_RECORD(live::Signoff, CLI_FIELD(id), CLI_FIELD(has_psyche), CLI_FIELD(message));
CLI_RECORD(live::AmendSignoff, CLI_FIELD(self_id), CLI_FIELD(message));
CLI_RECORD(live::Fork, CLI_FIELD(src), CLI_FIELD(new_id), CLI_FIELD(period),
           CLI_FIELD(pulse_psyche));
CLI_RECORD(live::PickSpec, CLI_FIELD(resolve));

CLI_RECORD(cmd::Setup, CLI_FIELD(id), CLI_FIELD(mode));
CLI_RECORD(cmd::Poll, CLI_FIELD(id), CLI_FIELD(mode), CLI_FIELD(setup), CLI_FIELD(live),
           CLI_FIELD(psyche), CLI_FIELD(timeout), CLI_FIELD(session_id), CLI_FIELD(pulse_interval),
           CLI_FIELD(parent), CLI_FIELD(once));
CLI_RECORD(cmd::Send, CLI_FIELD(target), CLI_FIELD(from), CLI_FIELD(reply_to), CLI_FIELD(deferred));
CLI_RECORD(cmd::Ring, CLI_FIELD(target), CLI_FIELD(from));
CLI_RECORD(cmd::List, CLI_FIELD(all), CLI_FIELD(offline), CLI_FIELD(here), CLI_FIELD(verbose));
CLI_RECORD(cmd::Whoami);
CLI_RECORD(cmd::Stop, CLI_FIELD(id), CLI_FIELD(all));
CLI_RECORD(cmd::CleanupSession, CLI_FIELD(session_id));
CLI_RECORD(cmd::GsdSetup);
CLI_RECORD(cmd::Reboot, CLI_FIELD(id));
CLI_RECORD(cmd::Signoff, CLI_FIELD(id), CLI_FIELD(has_psyche));
CLI_RECORD(cmd::Stash, CLI_FIELD(id), CLI_FIELD(has_psyche));
CLI_RECORD(cmd::Reply, CLI_FIELD(sender), CLI_FIELD(my_id));
CLI_RECORD(cmd::SessionResume);
CLI_RECORD(cmd::PluginSessionStart);
CLI_RECORD(cmd::SyncPullAsync, CLI_FIELD(agent), CLI_FIELD(project));
CLI_RECORD(cmd::PsycheSyncSetup, CLI_FIELD(disable));
// `live` takes subcommands in place of arguments of its own, so code that walks the fields must
// also handle this member, which matches no option or positional.
CLI_RECORD(cmd::Live, CLI_FIELD(command));
CLI_RECORD(cmd::NewAlarm, CLI_FIELD(self_id), CLI_FIELD(time_spec), CLI_FIELD(message_file),
           CLI_FIELD(message));
CLI_RECORD(cmd::VersionRemind, CLI_FIELD(old));
CLI_RECORD(cmd::HookSubagentStart);
CLI_RECORD(cmd::HookSubagentStop);
CLI_RECORD(cmd::ListWorking, CLI_FIELD(self_id));
CLI_RECORD(cmd::PsycheWrapper, CLI_FIELD(self_id), CLI_FIELD(period), CLI_FIELD(gen),
           CLI_FIELD(session_name), CLI_FIELD(pulse_psyche));
CLI_RECORD(cmd::SpineWrapper, CLI_FIELD(spine_id), CLI_FIELD(touch_id));
CLI_RECORD(cmd::TouchWrapper, CLI_FIELD(spine_id), CLI_FIELD(touch_id));
CLI_RECORD(cmd::HookCheck);
CLI_RECORD(cmd::HookIdle);
CLI_RECORD(cmd::HookPrompt);
CLI_RECORD(cmd::Doctor, CLI_FIELD(fix));
// kName comes from the type, giving "EchoCommune"; the command-line spelling "_echo-commune" is
// not derived from this list.
CLI_RECORD(cmd::EchoCommune, CLI_FIELD(force), CLI_FIELD(forward_to_self), CLI_FIELD(source),
           CLI_FIELD(session_uuid), CLI_FIELD(self_id), CLI_FIELD(psyche_id));

#undef CLI_RECORD
#undef CLI_FIELD

// Calls `f` with each field of `Record` in definition order; stops at the
// first call that returns false. Returns whether all calls returned true.
template <class Record, class F>
constexpr bool for_each_field(F&& f) {
  // The && fold runs left to right and short-circuits: if `f` returns false for `id` of
  // live::Stop, `all` is not visited and the result is false. A record without fields gives true
  // and `f` is not called. `f` must accept each Field type of the record, as a generic lambda
  // does, and it receives the field description, not a value, so the caller brings the record.
  return std::apply([&](const auto&... field) { return (f(field) && ...); },
                    RecordFields<Record>::kFields);
}

}  // namespace cli
