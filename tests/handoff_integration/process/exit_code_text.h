// A Windows exit code as Windows users know it, for the supervisor's word
// on a worker that did not end by itself and for how a run ended
// (exit_report.h). Plain text, built everywhere so that its tests run on
// every system.
#pragma once

#include <cstdint>
#include <string>

namespace suite {

// "exit code 0xC0000005 (access violation)" for the status codes the system
// ends a crashed process with, "exit code 4294967287 (-9)" for a code with
// its top bit set otherwise (the same code read as a signed number, as a
// command prompt shows it), "exit code 3" for the rest.
std::string exit_code_text(std::uint32_t code);

}  // namespace suite
