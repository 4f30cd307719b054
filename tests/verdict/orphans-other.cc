// Platforms without a way to adopt orphans: a tool left running by a killed
// suite is not ended by the verdict runner there.
#include "orphans.h"

namespace verdict {

void adopt_orphans() {}

int end_orphans(const char*) { return 0; }

}  // namespace verdict
