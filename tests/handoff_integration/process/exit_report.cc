/*
 * Words a 32-bit exit code by the first rule that fits: a code in the table gets hexadecimal and a
 * name, another 0xC status plain hexadecimal, another code with its top bit set its unsigned and
 * signed decimal, and the rest plain decimal.
 */
#include "process/exit_report.h"

#include <cstdio>
#include <string_view>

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
  // The table has to come first: 0x80000003 is no 0xC code and would otherwise read as 2147483651
  // (-2147483645).
  for (const Known& known : kKnown) {
    if (known.code == code) return "exit code " + hex(code) + " (" + std::string(known.name) + ")";
  }
  if ((code & 0xF0000000u) == 0xC0000000u) return "exit code " + hex(code);
  if ((code & 0x80000000u) != 0) {
    // Subtracting 2^32 in 64 bits gives the signed reading without overflow: 4294967287 -
    // 4294967296 = -9.
    return "exit code " + std::to_string(code) + " (" +
           std::to_string(static_cast<std::int64_t>(code) - 0x100000000LL) + ")";
  }
  return "exit code " + std::to_string(code);
}

}  // namespace suite
