// The suite runs its cases in a worker process under a small supervisor.
// A tool can kill the process that runs it (the listener record hands it
// the worker's pid as a live holder), and the machine can (out of memory);
// the supervisor survives that, says what happened, ends what the worker
// left running and removes the sandboxes it made.
//
// When nothing goes wrong, the supervisor is invisible: the worker gets the
// same arguments and the same standard streams, and the supervisor exits
// with the worker's exit status.
#pragma once

#include <optional>

namespace suite {

// Called first thing in main. In the supervisor: starts the worker, waits
// for it, cleans up after it and returns the exit status for main. In the
// worker (started with the supervisor's argument, which is removed from
// argv here): returns nothing, and main goes on to run the cases.
std::optional<int> supervise(int& argc, char** argv);

}  // namespace suite
