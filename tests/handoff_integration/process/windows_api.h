// The Windows API as the suite includes it: without the rarely used parts
// (which also keep winsock's old header out), and without the min and max
// macros, which would break std::min and std::max. Every Windows file of the
// suite includes <windows.h> through this header only.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
