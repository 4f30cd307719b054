/*
 * Switches a console to UTF-8 and remembers its old page only if that switch was needed and
 * succeeded.
 */
#include "process/console.h"

namespace suite {

Utf8Console::Utf8Console(const ConsoleCodePage& page) : page_(page) {
  const unsigned int current = page_.get();
  if (current != 0 && current != kUtf8CodePage && page_.set(kUtf8CodePage)) restore_ = current;
}

Utf8Console::~Utf8Console() {
  if (restore_ != 0) page_.set(restore_);
}

}  // namespace suite
