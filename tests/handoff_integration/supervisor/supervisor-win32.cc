// Windows: no supervisor yet; the cases run in the suite's own process.
#include "supervisor/supervisor.h"

namespace suite {

std::optional<int> supervise(int&, char**) { return std::nullopt; }

}  // namespace suite
