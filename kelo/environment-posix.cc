/*
 * Names the environment variable that holds the home directory on POSIX.
 */
#include "kelo/platform.h"

namespace kelo {

const char* home_variable() { return "HOME"; }

}  // namespace kelo
