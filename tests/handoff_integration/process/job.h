// Windows job objects: what a process tree is on Windows. A process put
// into a job before it runs (started suspended) cannot leave it, and
// neither can anything it starts, however it detaches; so a job is how a
// run's time-limit kill and a case's end reach everything. Windows only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "process/subprocess.h"

namespace suite {

class Job {
 public:
  // A new job, or the system's error text.
  static std::optional<Job> create(std::string& error);

  HANDLE get() const { return handle_.get(); }

  // Makes the system terminate every process of the job when the job's last
  // handle is closed, which it does for a process that ends however it
  // ends: killed, its processes go with it. The system's error code, or 0.
  DWORD end_with_last_handle() const;

  // Puts `process` into the job; the system's error code, or 0.
  DWORD assign(HANDLE process) const;

  // Every process of the job that still runs, with its program's path.
  std::vector<LeftoverProcess> running() const;

  // Terminates every process of the job with `exit_code` and waits until
  // they are gone or `limit_ms` has passed.
  void terminate_and_wait(std::int32_t exit_code, DWORD limit_ms) const;

 private:
  explicit Job(HANDLE handle) : handle_(handle) {}
  UniqueHandle handle_;
};

// The job every child the process layer starts is put into besides its own
// run's job (so that the run's job nests inside it), or null. The end of a
// case sets it for the case's duration.
void set_enclosing_job(const Job* job);
const Job* enclosing_job();

}  // namespace suite
