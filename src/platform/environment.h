// One variable of the process's environment, as UTF-8. One file per
// platform: the C library's narrow environment on Windows is the UTF-16 one
// converted to the ANSI code page, which turns a folder called "rec ж" into
// "rec ?" and "C:\Users\José" into bytes that are not UTF-8; its wide copy
// (_wgetenv) misses changes made through the system.
#pragma once

#include <optional>
#include <string>

namespace platform {

// The value of `name` (POSIX: its bytes as they are; Windows: converted from
// UTF-16), an empty text for a variable that is set and empty, or nothing
// when it is not set.
std::optional<std::string> environment_variable(const char* name);

}  // namespace platform
