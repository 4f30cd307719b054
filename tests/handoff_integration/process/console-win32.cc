#include "process/console.h"
#include "process/windows_api.h"

namespace suite {

// Without a console GetConsoleOutputCP gives 0 and nothing is changed. The
// code page belongs to the console, shared with the worker the supervisor
// starts: the outermost object sets it, and only that one puts it back.
Utf8Console::Utf8Console() {
  const UINT current = ::GetConsoleOutputCP();
  if (current != 0 && current != CP_UTF8 && ::SetConsoleOutputCP(CP_UTF8)) restore_ = current;
}

Utf8Console::~Utf8Console() {
  if (restore_ != 0) ::SetConsoleOutputCP(restore_);
}

}  // namespace suite
