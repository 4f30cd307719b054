/*
 * Exercises the command functions directly, without starting the tool, and checks three things:
 * the exit code, the text on the two captured streams and the files left in a temporary data
 * directory. Tests set the fixture's knobs first and then call `context()`, which copies them into
 * what the command sees. Pids steer the outcomes: the test process's own pid stands for a holder
 * that is running, `kImpossiblePid` for one that is not. Several tests also assert that the data
 * directory does not exist afterwards, which proves that a refused or empty request wrote nothing.
 */
#include "kelo/commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>

#include "kelo/agent_id.h"
#include "kelo/perch.h"
#include "kelo/platform.h"
#include "kelo/test_util.h"

namespace kelo {
namespace {

namespace fs = std::filesystem;
using testing::exists_no_follow;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

// Written into records as the pid of a holder that has gone. The value is 2^32 - 1, too large for
// a signed 32-bit integer, so pids have to stay 64-bit all the way through the record.
constexpr std::int64_t kImpossiblePid = 4294967295;

// A data directory and a context around it, with both streams captured.
class Commands : public ::testing::Test {
 protected:
  // Built anew at each call, so a knob changed between two calls counts from the next one. The
  // streams are references to the fixture's own, so output adds up over calls until
  // `clear_output()`.
  Context context() {
    Environment env;
    env.data_dir = data_dir();
    env.handoff_child = handoff_child;
    env.under_wrapper = under_wrapper;
    env.session_id = session_id;
    return Context{env, handoff_pending, own_pid, out_, err_};
  }
  // Only the path is made here. The directory appears when a command or a planted perch creates
  // it, and the "writes nothing" checks depend on that.
  fs::path data_dir() const { return temp_.path() / ".zib"; }
  std::string out() const { return out_.str(); }
  std::string err() const { return err_.str(); }
  void clear_output() {
    out_.str("");
    err_.str("");
  }

  // A listener perch as another process left it.
  void plant_listener(const std::string& id, std::int64_t pid, const std::string& session = "s") {
    // The layout goes first, since the record is written into the perch directory. It also
    // provides the `ready` marker that LiveStopMarksBothPerchesStopped expects to survive.
    const fs::path perch = perch_dir(data_dir(), id);
    ensure_perch_layout(perch);
    write_record(perch,
                 to_record({id, "2026-04-19T00:00:00Z", "listen", pid, session, "listener"}));
  }

  // Knobs for the next `context()`. The defaults describe a plain run: nothing pending, no parent
  // copy, no wrapper and no known session.
  bool handoff_pending = false;
  bool handoff_child = false;
  bool under_wrapper = false;
  std::optional<std::string> session_id;
  // Not this test process: records it writes then name some other process.
  std::int64_t own_pid = kImpossiblePid - 1;

 private:
  // googletest constructs a new fixture for every test, so no perch or output carries over from
  // one test to the next.
  TempDir temp_;
  std::ostringstream out_;
  std::ostringstream err_;
};

// Leaves the pulse interval unset. That suits `prepare_poll`, which never waits, but a test that
// goes on to `run_poll` must set one, or the wait ends only at a stop request.
cli::cmd::Poll poll_for(const std::string& id) {
  cli::cmd::Poll poll;
  poll.id = id;
  poll.mode = "listen";
  poll.once = true;
  return poll;
}

// Pins the order of the checks in `prepare_poll` as well as their results. A handoff child wins
// over a wrapper when both are set, and both deferrals come before the look at the perch, so a
// held perch does not turn them into a refusal.
TEST_F(Commands, PollDecisionTable) {
  // `kLiveOther` and `kLiveSelf` plant the same record, with the pid of this test process. They
  // differ in the `own_pid` given to the context below.
  enum Holder { kNoPerch, kLiveOther, kLiveSelf, kDead };
  static const struct {
    const char* name;
    bool pending, child, wrapper;
    Holder holder;
    std::optional<ExitCode> expected;  // nullopt: registered, the wait would follow
    const char* marker;                // on stderr; "" for none
  } kCases[] = {
      {"child, handoff pending", true, true, false, kLiveOther, ExitCode::kHandoffDefer,
       "HANDOFF_BUBBLE:agent-1"},
      {"child under wrapper, handoff pending", true, true, true, kNoPerch, ExitCode::kHandoffDefer,
       "HANDOFF_BUBBLE:agent-1"},
      {"wrapped, handoff pending", true, false, true, kNoPerch, ExitCode::kDefer,
       "HANDOFF_DEFER:agent-1"},
      {"wrapped, handoff pending, perch held", true, false, true, kLiveOther, ExitCode::kDefer,
       "HANDOFF_DEFER:agent-1"},
      {"perch held by a live process", false, false, false, kLiveOther, ExitCode::kRefused,
       "DUPLICATE:"},
      {"handoff pending but guarded, perch held", true, false, false, kLiveOther,
       ExitCode::kRefused, "DUPLICATE:"},
      {"child bypasses the duplicate guard", false, true, false, kLiveOther, std::nullopt, ""},
      {"perch held by this very process", false, false, false, kLiveSelf, std::nullopt, ""},
      {"perch held by a dead pid", false, false, false, kDead, std::nullopt, ""},
      {"fresh perch", false, false, false, kNoPerch, std::nullopt, ""},
      {"wrapped, nothing pending", false, false, true, kNoPerch, std::nullopt, ""},
      {"handoff pending but guarded", true, false, false, kNoPerch, std::nullopt, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir fresh_home;  // one data directory per row
    Environment env;
    env.data_dir = fresh_home.path() / ".zib";
    env.handoff_child = c.child;
    env.under_wrapper = c.wrapper;
    std::ostringstream out, err;
    // One off from the real pid, so the planted holder is alive and yet not the caller. With a
    // real pid of 500 the context claims 501 and the record says 500, which is a duplicate; for
    // `kLiveSelf` both are 500 and the poll may register.
    const std::int64_t own = current_process_id() + 1;
    const Context ctx{env, c.pending, c.holder == kLiveSelf ? current_process_id() : own, out, err};
    const fs::path perch = perch_dir(*env.data_dir, "agent-1");
    if (c.holder != kNoPerch) {
      ensure_perch_layout(perch);
      write_record(perch, to_record({"agent-1", "t", "listen",
                                     c.holder == kDead ? kImpossiblePid : current_process_id(),
                                     "test", "listener"}));
      // A waiting message, to show that neither an early end nor a new registration empties the
      // inbox.
      write_file(perch / "inbox" / "foo.msg", "hello from foo");
    }
    const std::optional<std::string> record_before = read_file(perch / "info.json");

    const std::optional<ExitCode> got = prepare_poll(ctx, poll_for("agent-1"));

    EXPECT_EQ(got, c.expected) << err.str();
    if (*c.marker != '\0') {
      EXPECT_NE(err.str().find(c.marker), std::string::npos) << err.str();
    }
    // Checked in both directions: the marker must appear on a refusal and must be missing from
    // every other outcome.
    EXPECT_EQ(err.str().find("DUPLICATE:") != std::string::npos, c.expected == ExitCode::kRefused)
        << err.str();
    if (c.holder != kNoPerch) {
      EXPECT_EQ(read_file(perch / "inbox" / "foo.msg"), "hello from foo");
    }
    // Tests whether a code is present, not its value: nullopt is the only result that means the
    // perch was registered.
    if (c.expected) {
      // Ending early leaves the perch as it was, or absent.
      EXPECT_EQ(read_file(perch / "info.json"), record_before);
    } else {
      const std::optional<Record> record = read_record(perch);
      ASSERT_TRUE(record.has_value());
      // For the rows with a planted perch this also shows that the old record was replaced. The
      // handoff child, for instance, turns the holder's pid into its own.
      EXPECT_EQ(record_pid(*record), ctx.own_pid);
      EXPECT_EQ(record->at("kelo_id"), "agent-1");
      EXPECT_TRUE(exists_no_follow(perch / "ready"));
      EXPECT_TRUE(fs::is_directory(perch / "inbox"));
    }
  }
}

TEST_F(Commands, PollRejectsBadIdsAndWritesNothing) {
  for (const char* id : {"", "..", "a/b", "Upper", "../../etc"}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(prepare_poll(context(), poll_for(id)), ExitCode::kUsage);
  }
  // The child's id is valid here, so the refusal can only come from the parent's id.
  cli::cmd::Poll with_parent = poll_for("child");
  with_parent.parent = "..";
  EXPECT_EQ(prepare_poll(context(), with_parent), ExitCode::kUsage);
  EXPECT_FALSE(exists_no_follow(data_dir()));
  EXPECT_NE(err().find("invalid agent id"), std::string::npos);
}

// `prepare_poll` finds the perch from id and parent, while the check goes through
// `nested_psyche_dir`, which `live start` uses. The two must name the same directory, or a psyche
// would listen on a perch that its agent does not know.
TEST_F(Commands, PollWithParentNestsThePerch) {
  cli::cmd::Poll poll = poll_for("phase25relo-psyche");
  poll.parent = "phase25relo";
  poll.psyche = true;
  ASSERT_EQ(prepare_poll(context(), poll), std::nullopt) << err();
  const std::optional<Record> record = read_record(nested_psyche_dir(data_dir(), "phase25relo"));
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->at("state"), "psyche");
}

TEST_F(Commands, PollSessionComesFromOptionThenEnvironment) {
  session_id = "from-env";
  ASSERT_EQ(prepare_poll(context(), poll_for("a")), std::nullopt);
  EXPECT_EQ(read_record(perch_dir(data_dir(), "a"))->at("session_id"), "from-env");
  // The environment's session is still set, so this shows that the option wins over it.
  cli::cmd::Poll poll = poll_for("b");
  poll.session_id = "from-option";
  ASSERT_EQ(prepare_poll(context(), poll), std::nullopt);
  EXPECT_EQ(read_record(perch_dir(data_dir(), "b"))->at("session_id"), "from-option");
}

// Zero is an interval like any other, not the absence of one: the wait times out at once and
// prints the trigger.
TEST_F(Commands, PollPulseOfZeroTriggersAtOnce) {
  cli::cmd::Poll poll = poll_for("pulse");
  poll.pulse_interval = 0;
  EXPECT_EQ(run_poll(context(), poll), ExitCode::kOk);
  EXPECT_EQ(out(), "PULSE_TRIGGER\n");
}

TEST_F(Commands, ListFilters) {
  static const struct {
    const char* name;
    bool all, offline, verbose;
    const char* out;
  } kCases[] = {
      {"default: online only", false, false, false, "ONLINE:on\n"},
      {"--all", true, false, false, "OFFLINE:off\nONLINE:on\n"},
      {"--offline", false, true, false, "OFFLINE:off\n"},
  };
  // Planted in the opposite order to the one expected from `--all`, so the listing does not simply
  // follow creation.
  plant_listener("on", current_process_id());
  plant_listener("off", kImpossiblePid);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    clear_output();
    cli::cmd::List list;
    list.all = c.all;
    list.offline = c.offline;
    EXPECT_EQ(run_list(context(), list), ExitCode::kOk);
    EXPECT_EQ(out(), c.out);
    EXPECT_EQ(err(), "");
  }
  clear_output();
  cli::cmd::List verbose;
  verbose.verbose = true;
  write_file(perch_dir(data_dir(), "on") / "inbox" / "m.msg", "x");
  EXPECT_EQ(run_list(context(), verbose), ExitCode::kOk);
  // `rfind` with position 0 is a starts-with test. It pins the pending count, 1 for the message
  // just written, and the start of the record, but not the remaining fields.
  EXPECT_EQ(out().rfind("ONLINE:on pending=1 {\"kelo_id\":\"on\"", 0), 0u) << out();
}

TEST_F(Commands, ListHintsWhenNoListenerIsOnline) {
  // The data directory does not exist yet, and listing must treat that as having no perches rather
  // than as an error.
  EXPECT_EQ(run_list(context(), {}), ExitCode::kOk);
  EXPECT_EQ(err(), "No online listeners. Pass --all to include offline.\n");
  EXPECT_EQ(out(), "");

  plant_listener("off", kImpossiblePid);
  for (const bool all : {false, true}) {
    SCOPED_TRACE(all ? "--all" : "default");
    clear_output();
    cli::cmd::List list;
    list.all = all;
    EXPECT_EQ(run_list(context(), list), ExitCode::kOk);
    // The hint suggests `--all`, so it must be gone once that flag is given.
    EXPECT_EQ(err().find("No online listeners") != std::string::npos, !all) << err();
  }
}

TEST_F(Commands, WhoamiNamesTheOnlinePerchOfThisSession) {
  plant_listener("mine", current_process_id(), "session-1");
  // Shares the session but is not running, so a match on the session alone would name one perch
  // too many.
  plant_listener("mine-but-dead", kImpossiblePid, "session-1");
  plant_listener("theirs", current_process_id(), "session-2");

  EXPECT_EQ(run_whoami(context()), ExitCode::kRefused) << "session unknown";
  EXPECT_NE(err().find("KELO_SESSION_ID"), std::string::npos);

  clear_output();
  session_id = "session-1";
  EXPECT_EQ(run_whoami(context()), ExitCode::kOk);
  EXPECT_EQ(out(), "mine\n");

  clear_output();
  session_id = "session-3";
  EXPECT_EQ(run_whoami(context()), ExitCode::kRefused);
  EXPECT_EQ(out(), "");
  EXPECT_NE(err().find("no online perch"), std::string::npos);
}

// A device name makes no folder on Windows through a plain path (a perch
// named "con" would fail with "Path not found"): refused on every system,
// before anything is written.
TEST_F(Commands, LiveStartRefusesADeviceNameAsAnInvalidId) {
  for (const char* id : {"con", "aux", "nul", "com1"}) {
    SCOPED_TRACE(id);
    cli::live::Start start;
    start.id = id;
    EXPECT_EQ(run_live_start(context(), start), ExitCode::kUsage);
    EXPECT_EQ(prepare_poll(context(), poll_for(id)), ExitCode::kUsage);
  }
  EXPECT_FALSE(exists_no_follow(data_dir()));
  EXPECT_NE(err().find("invalid agent id: " + std::string(kAgentIdRule)), std::string::npos);
}

TEST_F(Commands, LiveStartLaysOutBothPerches) {
  cli::live::Start start;
  start.id = "phase25nestp";
  EXPECT_EQ(run_live_start(context(), start), ExitCode::kOk) << err();
  for (const fs::path& perch :
       {perch_dir(data_dir(), "phase25nestp"), nested_psyche_dir(data_dir(), "phase25nestp")}) {
    SCOPED_TRACE(perch.string());
    EXPECT_TRUE(exists_no_follow(perch / "ready"));
    EXPECT_TRUE(fs::is_directory(perch / "inbox"));
    ASSERT_TRUE(read_record(perch).has_value());
    // The record carries pid 0, so a second `live start` is not refused as a duplicate.
    EXPECT_FALSE(record_online(*read_record(perch))) << "no process runs a live agent here";
  }
  EXPECT_EQ(read_record(nested_psyche_dir(data_dir(), "phase25nestp"))->at("kelo_id"),
            "phase25nestp-psyche");
  EXPECT_FALSE(exists_no_follow(flat_psyche_dir(data_dir(), "phase25nestp")));
}

TEST_F(Commands, LiveStartRelocatesAFlatPsychePerch) {
  const fs::path flat = flat_psyche_dir(data_dir(), "phase25relo");
  // The session and start time differ from what a new record would get here, so the checks below
  // can tell a kept record from a rewritten one.
  write_file(flat / "info.json",
             R"({"kelo_id":"phase25relo-psyche","started":"2026-05-21T00:00:00Z","mode":"poll",)"
             R"("pid":4294967295,"session_id":"phase25-relo","state":"psyche"})");
  write_file(flat / "ready", "");
  write_file(flat / "inbox" / "old.msg", "waiting");
  cli::live::Start start;
  start.id = "phase25relo";
  EXPECT_EQ(run_live_start(context(), start), ExitCode::kOk) << err();
  const fs::path nested = nested_psyche_dir(data_dir(), "phase25relo");
  EXPECT_FALSE(exists_no_follow(flat));
  EXPECT_EQ(read_file(nested / "inbox" / "old.msg"), "waiting");
  const std::optional<Record> record = read_record(nested);
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->at("session_id"), "phase25-relo") << "the moved record is kept";
  EXPECT_EQ(record->at("started"), "2026-05-21T00:00:00Z");
}

TEST_F(Commands, LiveStopMarksBothPerchesStopped) {
  cli::live::Start start;
  start.id = "agent";
  ASSERT_EQ(run_live_start(context(), start), ExitCode::kOk);
  // Its mode is "listen", not "live", and `--all` selects by that field.
  plant_listener("listener", kImpossiblePid);
  cli::live::Stop stop;
  stop.all = true;
  EXPECT_EQ(run_live_stop(context(), stop), ExitCode::kOk) << err();
  for (const fs::path& perch :
       {perch_dir(data_dir(), "agent"), nested_psyche_dir(data_dir(), "agent")}) {
    SCOPED_TRACE(perch.string());
    EXPECT_EQ(read_record(perch)->at("state"), "stopped");
    EXPECT_FALSE(exists_no_follow(perch / "ready"));
    EXPECT_TRUE(fs::is_directory(perch / "inbox"));
  }
  // --all stops live agents only, not plain listeners.
  EXPECT_EQ(read_record(perch_dir(data_dir(), "listener"))->at("state"), "listener");
  EXPECT_TRUE(exists_no_follow(perch_dir(data_dir(), "listener") / "ready"));
}

// The id and `--all` exclude each other, and one of them is required. "nobody" is a valid id, so
// its usage error comes from the combination alone.
TEST_F(Commands, LiveStopArguments) {
  static const struct {
    const char* name;
    std::optional<std::string> id;
    bool all;
    ExitCode expected;
  } kCases[] = {
      {"absent agent is not an error", "nobody", false, ExitCode::kOk},
      {"neither id nor --all", std::nullopt, false, ExitCode::kUsage},
      {"both id and --all", "nobody", true, ExitCode::kUsage},
      {"invalid id", "../x", false, ExitCode::kUsage},
      {"--all with nothing there", std::nullopt, true, ExitCode::kOk},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    cli::live::Stop stop;
    stop.id = c.id;
    stop.all = c.all;
    EXPECT_EQ(run_live_stop(context(), stop), c.expected);
  }
  EXPECT_FALSE(exists_no_follow(data_dir())) << "stopping nothing writes nothing";
}

TEST_F(Commands, UnimplementedSubcommandsSayWhich) {
  static const struct {
    cli::Commands command;
    const char* name;
  } kCases[] = {
      {cli::cmd::Send{"alpha", std::nullopt, std::nullopt, false}, "kelo send:"},
      {cli::cmd::Doctor{}, "kelo doctor:"},
      {cli::cmd::EchoCommune{}, "kelo _echo-commune:"},
      {cli::cmd::Live{cli::live::Commune{}}, "kelo live commune:"},
      {cli::cmd::Live{cli::live::PickSpec{}}, "kelo live pick-spec:"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    clear_output();
    EXPECT_EQ(run_command(context(), c.command), ExitCode::kNotAvailable);
    EXPECT_EQ(err().rfind(c.name, 0), 0u) << err();
    EXPECT_NE(err().find("not available"), std::string::npos) << err();
  }
}

// Goes through `run_command` because that is where a file-system failure becomes an exit code;
// `prepare_poll` does not catch it.
TEST_F(Commands, FileSystemFailuresBecomeIoErrors) {
  write_file(data_dir(), "a file where the data directory should be");
  cli::cmd::Poll poll = poll_for("a");
  poll.pulse_interval = 0;  // should it not fail, it must not wait either
  EXPECT_EQ(run_command(context(), poll), ExitCode::kIoError);
  EXPECT_NE(err().find("kelo: "), std::string::npos);
}

}  // namespace
}  // namespace kelo
