// Processes that outlive the suite run that started them.
//
// When a case runs too long its suite process is killed, but the tool the
// suite started lives in a process group of its own and would run on. The
// verdict runner therefore adopts such orphans and ends them itself.
#pragma once

namespace verdict {

// Makes this process the one that orphaned descendants are handed to.
void adopt_orphans();

// Kills and reaps every adopted orphan: every child of this process except
// those whose executable is the suite itself (running suites are direct
// children too) and this runner's own (a child not yet past exec).
// Returns how many were ended.
int end_orphans(const char* suite_executable);

}  // namespace verdict
