/*
 * Returns the path unchanged, whether relative, absolute or empty.
 */
#include "platform/long_path.h"

namespace platform {

std::filesystem::path extended_length_path(const std::filesystem::path& path) { return path; }

}  // namespace platform
