// How a run ended, in the words of the system it ran on, for run lines,
// failure messages and records. One file per platform: POSIX reports a
// signal as a negative code (decode_wait_status, subprocess.h), while on Windows every code is
// an exit code, and a crash's is a status code such as 0xC0000135 that reads
// as nothing in decimal.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace suite {

struct ExitReport {
  // The exit code as the system gives it: 0..255 on POSIX, the full 32-bit
  // DWORD on Windows. Nothing for a run a signal ended.
  std::optional<std::int64_t> exit;
  // The signal that ended the run (POSIX only).
  std::optional<int> signal;
  // "exit 1"; on Windows a code with its top bit set as
  // "exit code 0xC0000135 (DLL not found)".
  std::string text;
  // The hexadecimal form with its name, set only where it says more than
  // the number (a Windows code with its top bit set), for records.
  std::optional<std::string> status_name;
};

// `code` as ToolRun::exit_code holds it.
ExitReport exit_report(std::int32_t code);

// A Windows exit code as Windows users know it, for the supervisor's word
// on a worker that did not end by itself and for a run's end above: "exit
// code 0xC0000005 (access violation)" for the status codes the system ends
// a crashed process with, "exit code 4294967287 (-9)" for a code with its
// top bit set otherwise (the same code read as a signed number, as a
// command prompt shows it), "exit code 3" for the rest. Plain text, built
// everywhere so that its tests run on every system.
std::string exit_code_text(std::uint32_t code);

}  // namespace suite
