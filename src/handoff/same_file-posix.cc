// Canonicalisation on POSIX: realpath(3) resolves every link, "." and ".."
// and fails for a path that does not exist.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>

#include "handoff/same_file_internal.h"

namespace handoff::internal {

std::optional<std::filesystem::path> canonicalize(const std::filesystem::path& path) noexcept {
  const std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr),
                                                             &std::free);
  if (!resolved) {
    return std::nullopt;
  }
  try {
    return std::filesystem::path(resolved.get());
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

}  // namespace handoff::internal
