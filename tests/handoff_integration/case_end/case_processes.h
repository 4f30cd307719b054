// Processes a case leaves behind. A tool may start helpers that detach from
// it (a new session, a double fork) and outlive its run; none of them may
// outlive the case that ran the tool. One implementation per platform
// (case_processes-posix.cc, case_processes-win32.cc).
//
// GoogleTest runs one case at a time in a process, so every descendant of
// the suite that is still there when a case ends was started by that case.
#pragma once

#include <string>
#include <vector>

#include "process/subprocess.h"

namespace suite {

// Keeps everything the suite's runs start within reach of
// end_case_processes: on Linux the suite becomes a child subreaper, so a
// process whose parent exits is handed to the suite instead of to init.
// Called once, before the first case. Returns what this system cannot do
// (a line for the suite to print once), or an empty text.
std::string keep_descendants_in_reach();

// Starts the processes of one case. On Windows this creates the case's job
// object, into which run_process puts every child before it runs.
void begin_case_processes();

// Names and kills every process the case started that is still running,
// and waits for them to be gone. Ends what begin_case_processes started.
std::vector<LeftoverProcess> end_case_processes();

}  // namespace suite
