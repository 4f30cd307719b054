/*
 * Turns a run that was ended at its time limit into the text of a failure message.
 * ceiling_diagnosis joins the request, the tail of both streams, their growth and their repeats,
 * then adds a line for the tool and for each process it left behind. Those lines come from
 * process_state_words, which puts the verdict of doing() before the facts it was drawn from. The
 * helpers keep no state between calls, and the split lines are views into the run's own bytes, so
 * these must stay alive and unchanged while the text is built.
 */
#include "ceiling_report.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "case_end/repro.h"
#include "text/text.h"

namespace suite {
namespace {

std::string seconds_text(double seconds) {
  // snprintf never writes past the buffer and ends the text with a null, so an absurdly large
  // value is cut short instead of overflowing.
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.2f s", seconds);
  return buffer;
}

std::string seconds_text(std::chrono::nanoseconds duration) {
  return seconds_text(std::chrono::duration<double>(duration).count());
}

// The lines of a stream, a last line without a line feed included.
std::vector<std::string_view> lines_of(std::string_view bytes) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  // For "one\ntwo\n" start goes 0, 4, 8 and the loop ends at the size, so a final line feed adds
  // no empty line. Two line feeds in a row do give an empty one, and a carriage return stays part
  // of its line.
  while (start < bytes.size()) {
    const std::size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) {
      lines.push_back(bytes.substr(start));
      break;
    }
    lines.push_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// One line of the tool's as the report shows it: escaped, and cut short.
std::string shown_line(std::string_view line) {
  // The limit counts raw bytes, before escaping, so the text shown can be longer than the limit.
  if (line.size() <= kCeilingLineBytes) return printable_line(line);
  // Cutting toward the start keeps a UTF-8 character from being split, so slightly fewer bytes
  // than the limit may be shown. A line of 401 plain bytes shows 300 and reports 101 more.
  const std::size_t cut = utf8_cut(line, kCeilingLineBytes, CutToward::kStart);
  return printable_line(line.substr(0, cut)) + " [... " + std::to_string(line.size() - cut) +
         " more bytes]";
}

std::string argument_text(std::string_view argument) {
  // An argument that escaping leaves unchanged is written as a shell word, such as 'a b'. One
  // holding control bytes takes the other form, such as $'\x1b[2J', so that it cannot act on the
  // terminal.
  return printable_line(argument) == argument ? shell_word(argument) : quoted_word(argument);
}

std::string asked_line(const CeilingRun& ceiling) {
  std::string line = "asked of kelo:";
  for (const std::string& argument : ceiling.request.args) line += " " + argument_text(argument);
  if (ceiling.expected) {
    line += "; it should have ended within about " +
            seconds_text(std::chrono::nanoseconds(*ceiling.expected));
  }
  return line + "; ended by the suite after " + seconds_text(ceiling.took) + "\n";
}

std::string stream_lines(std::string_view name, std::string_view bytes) {
  if (bytes.empty()) return std::string(name) + ": empty\n";
  const std::vector<std::string_view> lines = lines_of(bytes);
  const std::size_t shown = std::min(lines.size(), kCeilingLastLines);
  std::string text = "last " + std::to_string(shown) + " of " + std::to_string(lines.size()) +
                     " lines of " + std::string(name) + " (" + std::to_string(bytes.size()) +
                     " bytes):\n";
  // shown is never more than the number of lines, so the subtraction cannot wrap around. With 14
  // lines and 5 shown, i runs from 9 to 13.
  for (std::size_t i = lines.size() - shown; i < lines.size(); ++i) {
    text += "  | " + shown_line(lines[i]) + "\n";
  }
  return text;
}

std::string growth_line(const AtTimeLimit& at_limit) {
  const std::string window = seconds_text(std::chrono::nanoseconds(at_limit.window));
  // Bytes on either stream within the window count as growth; both must be silent for the output
  // to be called not growing.
  if (at_limit.stdout_recent == 0 && at_limit.stderr_recent == 0) {
    return "output not growing: nothing written in its last " + window + "\n";
  }
  return "output still growing when it was ended: " + std::to_string(at_limit.stdout_recent) +
         " bytes on stdout and " + std::to_string(at_limit.stderr_recent) +
         " bytes on stderr in its last " + window + "\n";
}

// The line `bytes` holds most often, when that is kRepeatedLineCount times
// or more.
std::string repeated_line(std::string_view name, std::string_view bytes) {
  // The keys are views into bytes, so counting copies no line text.
  std::unordered_map<std::string_view, std::size_t> counts;
  std::string_view most;
  std::size_t most_count = 0;
  const std::vector<std::string_view> lines = lines_of(bytes);
  for (const std::string_view line : lines) {
    const std::size_t count = ++counts[line];
    // Strictly greater: on a tie, the line that reached the highest count first is kept.
    if (count > most_count) {
      most = line;
      most_count = count;
    }
  }
  // Also covers a stream without lines, whose count stays 0. Nine equal lines give nothing, ten
  // give the report line.
  if (most_count < kRepeatedLineCount) return {};
  return "repeated line on " + std::string(name) + ", " + std::to_string(most_count) + " of " +
         std::to_string(lines.size()) + " lines: | " + shown_line(most) + "\n";
}

// Compares whole names, as system calls are given exactly: "read" does not match "readv".
bool one_of(std::string_view text, std::initializer_list<std::string_view> names) {
  return std::any_of(names.begin(), names.end(),
                     [&](std::string_view name) { return text == name; });
}

// Looks for parts, as wait channel names vary between kernels: "pipe_read" is found in
// "anon_pipe_read".
bool mentions(std::string_view text, std::initializer_list<std::string_view> parts) {
  return std::any_of(parts.begin(), parts.end(),
                     [&](std::string_view part) { return contains(text, part); });
}

std::string descriptor_name(int descriptor) {
  static constexpr const char* kStandard[] = {"standard input", "standard output",
                                              "standard error"};
  if (descriptor >= 0 && descriptor <= 2) return kStandard[descriptor];
  return "descriptor " + std::to_string(descriptor);
}

// What the process was doing, from its state, its wait and its CPU time.
std::string doing(const ProcessState& state, std::chrono::nanoseconds took) {
  // Either of these may be empty, so the tests below accept a known call or a known channel. The
  // first match wins, and the scheduler state is asked before both.
  const std::string_view call = state.system_call;
  const std::string_view channel = state.wait_channel;
  const std::string on = state.descriptor ? " " + descriptor_name(*state.descriptor) : "";
  // A quarter of the run on a CPU, or waiting for one: a spinning tool on
  // a loaded machine gets a share of a CPU and waits for the rest, a
  // waiting one does neither.
  const auto runnable = std::chrono::nanoseconds(state.cpu_time.value_or(std::chrono::milliseconds(0)) +
                                                 state.cpu_wait.value_or(std::chrono::milliseconds(0)));
  // With 300 ms on a CPU and 1650 ms waiting for one in a 2 s run, 1950 * 4 is over 2000, so it is
  // busy; 20 ms and 100 ms give 480, so it is not. Without the test on took, a run of zero length
  // would count as busy.
  const bool busy = state.cpu_time && took.count() > 0 && runnable * 4 >= took;
  switch (state.scheduler_state) {
    case 'T':
    case 't':
      return "stopped";
    case 'Z':
      return "ended, not yet collected by its parent";
    case 'R':
      return busy ? "spinning" : "running";
    case 0:  // a system that gives no state: only the CPU time tells
      if (!state.cpu_time) return "in an unknown state";
      return busy ? "spinning" : "waiting";
    default:
      break;
  }
  if (one_of(call, {"read", "readv", "pread64"}) || mentions(channel, {"pipe_read", "pipe_wait"})) {
    return "blocked reading" + on;
  }
  if (one_of(call, {"write", "writev"}) || contains(channel, "pipe_write")) {
    return "blocked writing" + on;
  }
  if (one_of(call, {"wait4", "waitid"}) || contains(channel, "do_wait")) {
    return "waiting for a child process";
  }
  if (one_of(call, {"nanosleep", "clock_nanosleep"}) || contains(channel, "nanosleep")) {
    return "sleeping";
  }
  if (one_of(call, {"poll", "ppoll", "select", "pselect6", "epoll_wait", "epoll_pwait"}) ||
      mentions(channel, {"poll", "select"})) {
    // When only the channel gave the wait away there is no call to name, and "poll" stands in for
    // it.
    return "waiting in " + std::string(call.empty() ? "poll" : call) + " for input";
  }
  if (call == "futex" || contains(channel, "futex")) return "waiting on a lock (futex)";
  if (one_of(call, {"pause", "rt_sigsuspend", "rt_sigtimedwait"})) return "waiting for a signal";
  // Comes after the named waits, so a process in state D inside a known call is described by that
  // call, which says more.
  if (state.scheduler_state == 'D') return "in uninterruptible sleep";
  return "sleeping";
}

std::string state_name(char state) {
  switch (state) {
    case 'R':
      return "R (running)";
    case 'S':
      return "S (sleeping)";
    case 'D':
      return "D (uninterruptible sleep)";
    case 'T':
      return "T (stopped)";
    case 't':
      return "t (traced)";
    case 'Z':
      return "Z (zombie)";
    case 'I':
      return "I (idle)";
    default:
      return std::string(1, state);
  }
}

}  // namespace

std::string process_state_words(const ProcessState& state, std::chrono::nanoseconds took) {
  std::string text = doing(state, took) + " (pid " + std::to_string(state.pid);
  if (state.scheduler_state != 0) text += ", state " + state_name(state.scheduler_state);
  if (!state.wait_channel.empty()) {
    text += ", wait channel " + printable_line(state.wait_channel);
  }
  // Each detail hangs on the one before it: the descriptor is given only with a call, and its
  // target only with a descriptor.
  if (!state.system_call.empty()) {
    text += ", in system call " + state.system_call;
    if (state.descriptor) {
      text += " on descriptor " + std::to_string(*state.descriptor);
      if (!state.descriptor_target.empty()) {
        text += " (" + printable_line(state.descriptor_target) + ")";
      }
    }
  }
  text += ")";
  // Without a CPU time the text ends at the bracket, since there is nothing to compare with the
  // run's length.
  if (state.cpu_time) {
    text += "; CPU time " + seconds_text(std::chrono::nanoseconds(*state.cpu_time)) + " of " +
            seconds_text(took);
    // Said when it tells: a tenth of the run or more spent waiting.
    if (state.cpu_wait && std::chrono::nanoseconds(*state.cpu_wait) * 10 >= took) {
      // In a 2 s run the wait must reach 200 ms to be named: 1650 ms is, 100 ms is not.
      text += ", and " + seconds_text(std::chrono::nanoseconds(*state.cpu_wait)) +
              " waiting for a CPU";
    }
  }
  return text;
}

std::string ceiling_diagnosis(const CeilingRun& ceiling) {
  const ToolRun& run = ceiling.run;
  std::string text = asked_line(ceiling);
  text += stream_lines("stdout", run.stdout_bytes);
  text += stream_lines("stderr", run.stderr_bytes);
  if (run.at_limit) text += growth_line(*run.at_limit);
  text += repeated_line("stdout", run.stdout_bytes);
  text += repeated_line("stderr", run.stderr_bytes);
  // The process lines need what was recorded at the limit; a run without it ends with its streams
  // and repeats.
  if (!run.at_limit) return text;
  const ProcessTreeState& processes = run.at_limit->processes;
  if (!processes.readable) {
    return text + "kelo when it was ended: its state cannot be read on this system\n";
  }
  text += "kelo when it was ended: " + process_state_words(processes.tool, ceiling.took) + "\n";
  if (processes.started.empty()) return text + "processes it started, still there: none\n";
  text += "processes it started, still there (" + std::to_string(processes.started.size()) + "):\n";
  for (const ProcessState& started : processes.started) {
    // A started process is measured against the whole run's time, not its own age, which is not
    // recorded here.
    text += "  " + process_state_words(started, ceiling.took) + ": " +
            printable_line(started.command_line) + "\n";
  }
  return text;
}

}  // namespace suite
