#include <filesystem>
#include <optional>

#include "handoff/handoff.h"
#include "handoff/path_equality.h"
#include "handoff/same_file_internal.h"

namespace handoff {
namespace internal {

bool same_file_with(const std::filesystem::path& a, const std::filesystem::path& b,
                    Canonicalizer canonical) noexcept {
  if (paths_equal(a.native(), b.native(), kNativePathStyle)) {
    return true;
  }
  // Both are always attempted, even after the first has failed, so the cost
  // and the side effects (opening the files) do not depend on argument order.
  const std::optional<std::filesystem::path> canonical_a = canonical(a);
  const std::optional<std::filesystem::path> canonical_b = canonical(b);
  if (!canonical_a || !canonical_b) {
    return false;
  }
  return paths_equal(canonical_a->native(), canonical_b->native(), kNativePathStyle);
}

}  // namespace internal

bool is_same_file(const std::filesystem::path& a, const std::filesystem::path& b) noexcept {
  return internal::same_file_with(a, b, &internal::canonicalize);
}

}  // namespace handoff
