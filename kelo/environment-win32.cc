/*
 * Names the environment variable that holds the home directory on Windows.
 */
#include "kelo/platform.h"

namespace kelo {

const char* home_variable() { return "USERPROFILE"; }

}  // namespace kelo
