// Paths to and from UTF-8 text: the platform library's, under the tool's
// own names.
#pragma once

#include "platform/utf8_path.h"

namespace kelo {

using platform::path_from_utf8;
using platform::utf8_text;

}  // namespace kelo
