// The suite's text reaching a console as the user reads it. The suite
// writes UTF-8; a Windows console shows bytes in its own code page (437,
// 850, 1252, ...) unless told, so "José" would read "JosÃ©". One file per
// platform: POSIX terminals take the bytes as they are.
#pragma once

namespace suite {

// While one lives, the console this process is attached to, if any, shows
// output as UTF-8; its own code page is put back when the object goes. A
// file or pipe gets the same bytes either way.
class Utf8Console {
 public:
  Utf8Console();
  ~Utf8Console();
  Utf8Console(const Utf8Console&) = delete;
  Utf8Console& operator=(const Utf8Console&) = delete;

 private:
  unsigned int restore_ = 0;  // the code page to put back, 0: none
};

}  // namespace suite
