// What a person is shown to repeat a tool run, and about the processes a
// case left: one line per run to paste into a shell (a POSIX shell's, or on
// Windows PowerShell's, repro_powershell.h), one line per process.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "process/subprocess.h"

namespace suite {

// `text` as one shell word: unchanged when it holds only characters no
// POSIX shell treats specially, otherwise in single quotes (a quote inside
// becomes '\'').
std::string shell_word(std::string_view text);

// `text` in single quotes, always; a text that holds a control character
// (or bytes that are no UTF-8) is written $'...' with that byte as "\\xNN",
// so the line reaches the terminal as plain text and still pastes exactly.
std::string quoted_word(std::string_view text);

// The line above a case's repro lines, which names the shell they are for.
#ifdef _WIN32
inline constexpr const char* kReproHeading =
    "tool runs of this case (paste a line into PowerShell to repeat the run):\n";
#else
inline constexpr const char* kReproHeading =
    "tool runs of this case (paste a line into a POSIX shell to repeat the run):\n";
#endif

// On Windows powershell_command(request). Elsewhere
// `NAME=value ... 'program' arg ... </dev/null`: the run's environment
// overrides as assignments (each name once, with its last value, where it
// first appeared; the values quoted shell words), the program path in
// quotes and the arguments as quoted shell words; standard input is empty,
// as the driver gives it.
std::string repro_command(const ProcessRequest& request);

// How a run ended, as its repro line says it: "exit 1", "killed at its
// time limit, exit 137", "did not start: <why>", with " (stopped by
// SIGSTOP, never continued)" for a run that stopped itself.
std::string run_ending(const RunOutcome& outcome);

// The command followed by a shell comment with the run's number, how it
// ended and how long it took, e.g.
//   HOME=/tmp/x '/bin/kelo' list </dev/null  # run 1: exit 1 after 0.012 s
// `ended` is the outcome as text ("exit 1", "did not start: ...").
std::string repro_line(const ProcessRequest& request, int number, std::string_view ended,
                       std::chrono::nanoseconds duration);

// One line a process: "<when>, killed: pid <pid>: <command line>", or for
// one that could not be ended "<when>, could not end: pid <pid>: <command
// line> (<why>)"; the command line as printable_line() shows it.
std::string leftover_lines(const std::vector<LeftoverProcess>& processes, std::string_view when);

}  // namespace suite
