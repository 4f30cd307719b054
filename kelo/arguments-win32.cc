// The command line on Windows: read as UTF-16 from the system. The narrow
// argv the C runtime hands to main is in the ANSI code page, where every
// character outside it is already lost.
#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>

#include <string>
#include <vector>

#include "kelo/platform.h"
#include "platform/utf16.h"

namespace kelo {

CommandLine read_command_line(int argc, char** argv) {
  CommandLine line;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) {
    line.words.assign(argv, argv + argc);
    for (const std::string& word : line.words) {
      line.native_words.push_back(platform::utf16_from_utf8(word));
    }
    return line;
  }
  for (int i = 0; i < count; ++i) {
    line.native_words.emplace_back(wide[i]);
    line.words.push_back(platform::utf8_from_utf16(wide[i]));
  }
  LocalFree(wide);
  return line;
}

}  // namespace kelo
