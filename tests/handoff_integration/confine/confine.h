// Confinement of a process's writes: from the moment it is applied, the
// process and everything it starts may write only inside the folders it is
// given and to the harmless devices (/dev/null, /dev/zero, /dev/full,
// /dev/tty); it may still read and run anything, and write to the
// descriptors it already holds (its pipes). A write elsewhere fails with
// EACCES, in the program that tried it.
//
// One file per platform: Linux uses the kernel's Landlock, which needs no
// privilege; elsewhere nothing can be applied and both calls say why.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace suite {

// Empty when this system can confine a process; otherwise why it cannot,
// e.g. "this kernel has no Landlock (Function not implemented)".
std::string confinement_unavailable();

// Confines the calling process (and what it starts from now on) to writing
// inside `writable`, each an existing folder. Empty on success, otherwise
// what failed; the process is then left as it was.
std::string confine_writes(const std::vector<std::filesystem::path>& writable);

}  // namespace suite
