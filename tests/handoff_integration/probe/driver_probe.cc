// A stand-in child for the driver's tests, on POSIX and Windows alike. Runs
// its arguments as a list of commands, in order:
//   out N | err N     write N pattern bytes to stdout | stderr
//   both N            write N pattern bytes to each stream, interleaved
//   bad-utf8          write probe::kInvalidUtf8 to stdout
//   stdin             read stdin to its end, print "stdin-bytes:<count>\n"
//   sleep MS          sleep
//   exit CODE         exit with CODE at once
//   signal N          raise signal N (POSIX)
//   orphan MS         start a process that holds both output streams, sleeps
//                     MS and exits; print "orphan-pid:<pid>\n"
//   flooding-orphan MS  the same, but that process writes pattern bytes to
//                     stdout without pause for MS; the pid goes to stderr
//   flood MS          write pattern bytes to stdout without pause for MS
//   started H         Windows: set the event H an orphan's parent waits on
//   daemon MS         leave a process in a new session (setsid and a double
//                     fork, standard streams on /dev/null) that sleeps MS;
//                     print "daemon-pid:<pid>\n" once it has detached (POSIX)
//   hold FILE         open FILE and keep it open until the probe ends, sharing
//                     reading, writing and deletion (as a search indexer or
//                     virus scanner does); "hold FILE sleep MS" holds it MS
//   lock FILE         the same without sharing deletion (Windows; on POSIX
//                     the same as hold)
//   touch FILE        create FILE empty, so a test sees how far the probe got
//   arg TEXT          print "arg:TEXT\n" (the argument as it arrived, UTF-8)
//   env NAME          print every environment entry named NAME, one a line,
//                     or "NAME unset\n"
//   fds               print "fds:" and the descriptors above 2 (Windows: the
//                     pipe handles other than the standard ones), e.g.
//                     "fds:\n" or "fds:3,7\n"
//   sigstate          print the signal state (POSIX; see probe_os.h)
//   tty               try to open the controlling terminal; print
//                     "tty:opened\n" or "tty:<error>\n" (POSIX)
//   live ...          the tool's `live` subcommand, for the fixtures that
//                     call it: writes "argv:" with every argument, then the
//                     HOME, USERPROFILE and ZIB_HOME entries, one a line, to
//                     the file named by its last argument, and exits with 3
// What needs the operating system is in probe_os-posix.cc / -win32.cc.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "probe/probe_os.h"
#include "probe/probe_protocol.h"

namespace {

constexpr int kStdout = 1;
constexpr int kStderr = 2;

// One block of whole pattern periods: any range of the endless pattern is
// a sequence of slices of it, so large outputs need no large buffer.
const std::string& pattern_block(char seed) {
  static const std::string out = probe::pattern(261 * probe::kPatternPeriod, probe::kStdoutSeed);
  static const std::string err = probe::pattern(261 * probe::kPatternPeriod, probe::kStderrSeed);
  return seed == probe::kStdoutSeed ? out : err;
}

// Writes pattern bytes [from, from + count) of `seed` to `stream`.
void write_pattern(int stream, char seed, std::size_t from, std::size_t count) {
  const std::string& block = pattern_block(seed);
  while (count > 0) {
    const std::size_t offset = from % block.size();
    const std::size_t n = std::min(count, block.size() - offset);
    probe_os::write_all(stream, std::string_view(block).substr(offset, n));
    from += n;
    count -= n;
  }
}

void write_both(std::size_t count) {
  constexpr std::size_t kChunk = 16 * 1024;
  for (std::size_t done = 0; done < count; done += kChunk) {
    const std::size_t n = std::min(kChunk, count - done);
    write_pattern(kStdout, probe::kStdoutSeed, done, n);
    write_pattern(kStderr, probe::kStderrSeed, done, n);
  }
}

void flood(long ms) {
  constexpr std::size_t kChunk = 16 * 1024;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (std::size_t done = 0; std::chrono::steady_clock::now() < until; done += kChunk) {
    write_pattern(kStdout, probe::kStdoutSeed, done, kChunk);
  }
}

void sleep_ms(long ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void print_env(std::string_view name) {
  const std::vector<std::string> entries = probe_os::environment_entries(name);
  for (const std::string& entry : entries) probe_os::write_all(kStdout, entry + "\n");
  if (entries.empty()) probe_os::write_all(kStdout, std::string(name) + " unset\n");
}

void print_fds() {
  std::string line = "fds:";
  bool first = true;
  for (const std::uint64_t handle : probe_os::extra_pipe_handles()) {
    if (!first) line += ',';
    line += std::to_string(handle);
    first = false;
  }
  probe_os::write_all(kStdout, line + "\n");
}

// Records a `live ...` invocation into the file named by the last argument,
// which the test points into a directory of its own; a relative name is
// refused rather than written wherever the probe happens to run.
int record_live(const std::vector<std::string>& args) {
  const std::filesystem::path file(std::u8string(args.back().begin(), args.back().end()));
  if (!file.is_absolute()) return 96;
  std::string record = "argv:";
  for (std::size_t i = 1; i < args.size(); ++i) {
    record += ' ';
    record += args[i];
  }
  record += '\n';
  for (const char* name : {"HOME", "USERPROFILE", "ZIB_HOME"}) {
    const char* value = std::getenv(name);
    record += std::string(name) + (value == nullptr ? " unset" : std::string("=") + value) + "\n";
  }
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << record;
  if (!out) return 95;
  return 3;  // a failing tool: the fixture must not care
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args = probe_os::arguments(argc, argv);
  if (args.size() > 2 && args[1] == "live") return record_live(args);
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string_view command = args[i];
    const bool has_value = i + 1 < args.size();
    const std::string value = has_value ? args[i + 1] : "";
    const auto number = [&] { return std::strtoll(value.c_str(), nullptr, 10); };
    if (command == "bad-utf8") {
      probe_os::write_all(kStdout, probe::kInvalidUtf8);
    } else if (command == "stdin") {
      probe_os::write_all(kStdout,
                          "stdin-bytes:" + std::to_string(probe_os::read_stdin_to_end()) + "\n");
    } else if (command == "fds") {
      print_fds();
    } else if (command == "tty") {
      const std::optional<std::string> tty = probe_os::open_terminal();
      if (!tty) {
        std::fprintf(stderr, "driver_probe: no controlling terminal on this platform\n");
        return 99;
      }
      probe_os::write_all(kStdout, "tty:" + *tty + "\n");
    } else if (command == "sigstate") {
      const std::optional<std::string> state = probe_os::signal_state();
      if (!state) {
        std::fprintf(stderr, "driver_probe: no signal state on this platform\n");
        return 99;
      }
      probe_os::write_all(kStdout, *state);
    } else if (!has_value) {
      std::fprintf(stderr, "driver_probe: %s needs a value\n", args[i].c_str());
      return 99;
    } else {
      ++i;
      if (command == "out") {
        write_pattern(kStdout, probe::kStdoutSeed, 0, static_cast<std::size_t>(number()));
      } else if (command == "err") {
        write_pattern(kStderr, probe::kStderrSeed, 0, static_cast<std::size_t>(number()));
      } else if (command == "both") {
        write_both(static_cast<std::size_t>(number()));
      } else if (command == "sleep") {
        sleep_ms(number());
      } else if (command == "exit") {
        std::_Exit(static_cast<int>(number()));
      } else if (command == "signal") {
        std::raise(static_cast<int>(number()));
      } else if (command == "orphan") {
        const std::int64_t pid = probe_os::leave_orphan(args[0], "sleep", number(), sleep_ms);
        probe_os::write_all(kStdout, "orphan-pid:" + std::to_string(pid) + "\n");
      } else if (command == "flooding-orphan") {
        const std::int64_t pid = probe_os::leave_orphan(args[0], "flood", number(), flood);
        probe_os::write_all(kStderr, "orphan-pid:" + std::to_string(pid) + "\n");
      } else if (command == "started") {
        if (!probe_os::report_started(value)) {
          std::fprintf(stderr, "driver_probe: cannot report a start to %s\n", value.c_str());
          return 99;
        }
      } else if (command == "flood") {
        flood(number());
      } else if (command == "daemon") {
        const std::optional<std::int64_t> pid = probe_os::leave_daemon(number());
        if (!pid) {
          std::fprintf(stderr, "driver_probe: no daemon on this platform\n");
          return 99;
        }
        probe_os::write_all(kStdout, "daemon-pid:" + std::to_string(*pid) + "\n");
      } else if (command == "hold" || command == "lock") {
        if (!probe_os::hold_open(value, command == "hold")) {
          std::fprintf(stderr, "driver_probe: cannot open %s\n", value.c_str());
          return 98;
        }
      } else if (command == "touch") {
        const std::filesystem::path file(std::u8string(value.begin(), value.end()));
        if (!std::ofstream(file, std::ios::binary)) {
          std::fprintf(stderr, "driver_probe: cannot create %s\n", value.c_str());
          return 98;
        }
      } else if (command == "arg") {
        probe_os::write_all(kStdout, "arg:" + value + "\n");
      } else if (command == "env") {
        print_env(value);
      } else {
        std::fprintf(stderr, "driver_probe: unknown command %s\n", args[i - 1].c_str());
        return 99;
      }
    }
  }
  return 0;
}
