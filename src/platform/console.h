// Text reaching a console as the user reads it. The suite and the tool
// write UTF-8; a Windows console shows bytes in its own code page (437, 850,
// 1252, ...) unless told, so "José" would read "JosÃ©". The console is
// reached through console_code_page(), one file per platform: POSIX
// terminals take the bytes as they are, so there is none.
#pragma once

namespace platform {

inline constexpr unsigned int kUtf8CodePage = 65001;  // CP_UTF8

// Reads and sets the output code page of the console this process is
// attached to. get() gives 0 when there is none.
struct ConsoleCodePage {
  unsigned int (*get)();
  bool (*set)(unsigned int code_page);
};

// The system's: on Windows GetConsoleOutputCP and SetConsoleOutputCP.
const ConsoleCodePage& console_code_page();

// While one lives, the console, if any, shows output as UTF-8; its own code
// page is put back when the object goes. A file or pipe gets the same bytes
// either way. The code page belongs to the console, which the supervisor
// shares with its worker: the outermost object sets it, and only that one
// puts it back.
class Utf8Console {
 public:
  explicit Utf8Console(const ConsoleCodePage& page = console_code_page()) : page_(page) {
    const unsigned int current = page_.get();
    if (current != 0 && current != kUtf8CodePage && page_.set(kUtf8CodePage)) restore_ = current;
  }
  ~Utf8Console() {
    if (restore_ != 0) page_.set(restore_);
  }
  Utf8Console(const Utf8Console&) = delete;
  Utf8Console& operator=(const Utf8Console&) = delete;

 private:
  const ConsoleCodePage& page_;
  unsigned int restore_ = 0;  // the code page to put back, 0: none
};

}  // namespace platform
