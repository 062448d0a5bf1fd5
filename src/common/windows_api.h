#pragma once
// The Windows API without its min and max macros, which would break std::min and std::max in the
// file that includes it. Include it only where _WIN32 is defined.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
