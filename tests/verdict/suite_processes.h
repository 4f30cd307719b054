// The suite processes of the verdict runner's worker threads.
//
// Workers run suites at the same time, and a suite killed at its case limit
// leaves behind the tool it was waiting for. Those leftovers have to be
// ended, but whatever ends them must never collect a suite that belongs to
// a worker: the worker would lose its suite's exit status and blame a
// passing case. So one object starts every suite, is the only one that
// collects ended processes, and hands each worker the status of its own
// suite.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace verdict {

struct SuiteRequest {
  std::filesystem::path program;
  std::vector<std::string> args;
  // Applied on top of the inherited environment.
  std::vector<std::pair<std::string, std::string>> env_overrides;
  std::chrono::seconds time_limit{120};
  // The suite's standard output and error both go to this file.
  std::filesystem::path output;
};

struct SuiteEnd {
  std::optional<std::string> start_error;  // set when the suite did not start
  bool timed_out = false;                  // killed at the time limit
  int exit_code = 0;                       // -N when signal N ended it
};

class SuiteProcesses {
 public:
  // Makes this process the one that processes left by a killed suite are
  // handed to (where the platform allows it).
  SuiteProcesses();
  // Ends whatever is still left (see end_leftovers).
  ~SuiteProcesses();
  SuiteProcesses(const SuiteProcesses&) = delete;
  SuiteProcesses& operator=(const SuiteProcesses&) = delete;

  // Runs one suite to its end; may be called from many threads at once. A
  // suite still running at the time limit is killed together with every
  // process it started.
  SuiteEnd run(const SuiteRequest& request);

  // Kills every process a suite left behind and waits until all of them
  // are gone. Call once no run is in progress. Returns how many were still
  // running.
  int end_leftovers();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace verdict
