// A Windows handle that closes itself. Windows only.
#pragma once

#include "process/unique_resource.h"
#include "process/windows_api.h"

namespace suite {

struct HandleTraits {
  using Type = HANDLE;
  static HANDLE none() { return nullptr; }
  // Some functions give null for no handle, others INVALID_HANDLE_VALUE.
  static bool valid(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
  static void close(HANDLE h) { ::CloseHandle(h); }
};

using UniqueHandle = UniqueResource<HandleTraits>;

}  // namespace suite
