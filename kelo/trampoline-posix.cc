// Forwarding on POSIX: execve replaces this process, so the caller keeps the
// same process, pipes and exit status, now served by the target.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "kelo/platform.h"

// Not every libc declares it in <unistd.h>.
extern char** environ;  // NOLINT(readability-redundant-declaration)

namespace kelo {

std::string forward_invocation(const std::filesystem::path& target,
                               const std::vector<std::filesystem::path::string_type>& args) {
  constexpr std::string_view kGuard = "ZIB_TRAMPOLINE_GUARD=";
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (std::string_view(*entry).substr(0, kGuard.size()) != kGuard) {
      environment.emplace_back(*entry);
    }
  }
  // Made in place and then appended to: g++ 12 takes the move of a finished
  // string into the vector for an out-of-bounds copy (-Warray-bounds).
  environment.emplace_back(kGuard);
  environment.back() += '1';

  std::vector<char*> argv;
  argv.reserve(args.size() + 2);
  std::string program = target.string();
  argv.push_back(program.data());
  std::vector<std::string> arg_copies(args);
  for (std::string& arg : arg_copies) {
    argv.push_back(arg.data());
  }
  argv.push_back(nullptr);
  std::vector<char*> envp;
  envp.reserve(environment.size() + 1);
  for (std::string& entry : environment) {
    envp.push_back(entry.data());
  }
  envp.push_back(nullptr);

  // Whatever this process wrote so far must come out before the image goes.
  std::cout.flush();
  std::cerr.flush();
  (void)std::fflush(nullptr);
  execve(program.c_str(), argv.data(), envp.data());
  return std::strerror(errno);
}

}  // namespace kelo
