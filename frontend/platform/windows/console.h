#pragma once

// On Windows the console calls are the system's own.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
