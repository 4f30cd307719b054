// What both platforms' process layers share: the refusal of text a run
// cannot carry, and a Windows exit code in words (built everywhere, so that
// its tests run on every system).
#include "process/subprocess.h"

#include <cstddef>
#include <cstdio>
#include <string_view>

#include "process/environment.h"

namespace suite {
namespace {

struct Known {
  std::uint32_t code;
  std::string_view name;
};

// The codes a crashed or interrupted process most often ends with.
constexpr Known kKnown[] = {
    {0x80000003, "breakpoint"},
    {0xC0000005, "access violation"},
    {0xC000001D, "illegal instruction"},
    {0xC0000094, "integer division by zero"},
    {0xC00000FD, "stack overflow"},
    {0xC000013A, "Ctrl+C"},
    {0xC0000374, "heap corruption"},
    {0xC0000409, "stack buffer overrun or fail fast"},
    {0xC0000135, "DLL not found"},
    {0xC0000139, "entry point not found"},
    {0xC0000142, "DLL initialization failed"},
};

std::string hex(std::uint32_t code) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(code));
  return text;
}

}  // namespace

std::string exit_code_text(std::uint32_t code) {
  for (const Known& known : kKnown) {
    if (known.code == code) return "exit code " + hex(code) + " (" + std::string(known.name) + ")";
  }
  if ((code & 0xF0000000u) == 0xC0000000u) return "exit code " + hex(code);
  if ((code & 0x80000000u) != 0) {
    return "exit code " + std::to_string(code) + " (" +
           std::to_string(static_cast<std::int64_t>(code) - 0x100000000LL) + ")";
  }
  return "exit code " + std::to_string(code);
}

std::string nul_in_run_text(const std::vector<std::string>& args,
                            const std::vector<std::pair<std::string, std::string>>& overrides) {
  const auto said = [](const std::string& what, std::size_t at) {
    return what + " holds a NUL byte at offset " + std::to_string(at) +
           "; nothing after it could reach the program";
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (const std::size_t at = args[i].find('\0'); at != std::string::npos) {
      return said("argument " + std::to_string(i + 1), at);
    }
  }
  for (const auto& [name, value] : overrides) {
    if (const std::size_t at = name.find('\0'); at != std::string::npos) {
      return said("the name of an environment variable", at);
    }
    if (const std::size_t at = value.find('\0'); at != std::string::npos) {
      return said("environment variable " + name, at);
    }
  }
  return {};
}

}  // namespace suite
