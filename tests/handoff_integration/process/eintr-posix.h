// The one retry of a system call that a signal interrupted. Every call that
// can fail with EINTR goes through it: it retries on EINTR only and hands
// every other result, errors included, back to the caller with errno as the
// call left it, so no error is ever dropped on the way.
#pragma once

#include <cerrno>

namespace suite {

// Calls `call` until it returns something other than -1 with errno EINTR.
template <typename Call>
auto retry_on_eintr(Call call) {
  for (;;) {
    const auto result = call();
    if (!(result == -1 && errno == EINTR)) return result;
  }
}

}  // namespace suite
