// Whether the suite's tool runs are confined, and the one place that makes
// a run so: the driver hands each run's request through confine_run()
// before starting it.
//
// Confined (the default where Linux has Landlock; KELO_SUITE_CONFINE=0 turns
// it off, options/suite_options.h), a run starts through suite_confine, which
// lets it and everything it starts write only inside the case's sandboxes
// (its home, its install folders: every temporary folder the case has made
// and still holds) and the run's HOME, and to the null device and its kin.
// A tool that writes anywhere else, the user's real home found through the
// password database or a fixed path, gets EACCES and says so itself.
#pragma once

#include <string>

#include "process/subprocess.h"

namespace suite {

// Whether runs started now are confined: the option is on and the system
// can (confinement_unavailable(), asked once).
bool tool_runs_confined();

// `request` turned into the same run started through suite_confine, when
// runs are confined and its program can be started at all (a program that
// cannot is left to fail to start as it would alone). The request the
// case's record and events see stays the one the case made.
void confine_run(ProcessRequest& request);

// What the suite says once at its start when tool runs are not confined,
// one line; empty when they are.
std::string confinement_notice();

// Said after the runs of a failing case when runs are confined: a
// "Permission denied" in a tool's output may come from the rules.
inline constexpr const char* kConfinedNote =
    "tool runs are confined: they may write only in the case's sandboxes and to /dev/null "
    "(a write elsewhere fails with \"Permission denied\"); KELO_SUITE_CONFINE=0 runs them "
    "unconfined, as the lines above do\n";

}  // namespace suite
