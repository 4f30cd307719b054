// The environment a Windows child is started with. Built on Windows only.
#pragma once

#include <string>

#include "process/subprocess.h"

namespace suite {

// This process's environment with the request's overrides applied, as a
// sorted double-NUL-terminated UTF-16 block. Names compare without ASCII
// case, as Windows does. Inherited entries pass through as the system holds
// them, code unit for code unit: only the overrides (checked to be UTF-8)
// are converted.
std::wstring environment_block(const ProcessRequest& request);

}  // namespace suite
