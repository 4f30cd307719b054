#include "confine/confine.h"

namespace suite {

// No confinement without a root-free sandbox of the kernel's: on Windows a
// token of low integrity or an AppContainer would be the tool (see
// docs/windows.md), not built yet.
std::string confinement_unavailable() {
  return "this system has no confinement the suite can apply";
}

std::string confine_writes(const std::vector<std::filesystem::path>& /*writable*/) {
  return confinement_unavailable();
}

}  // namespace suite
