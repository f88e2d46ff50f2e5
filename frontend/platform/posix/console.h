#pragma once

// The two console calls the program makes, under their Windows names, for systems
// without the Windows console: the text attribute becomes a terminal's colour.

using HANDLE = int;  // a file descriptor
using DWORD = unsigned long;
using WORD = unsigned short;
using BOOL = int;

inline constexpr DWORD STD_OUTPUT_HANDLE = static_cast<DWORD>(-11);
inline constexpr WORD FOREGROUND_GREEN = 0x02;
inline constexpr WORD FOREGROUND_INTENSITY = 0x08;

/// Returns the descriptor behind `which`, or -1 for a handle this layer does not know.
HANDLE GetStdHandle(DWORD which);

/// Makes text written to `console` from now on bright green on black, the one attribute
/// the program sets. Fails, writing nothing, when `console` is not a terminal or the
/// attribute another.
BOOL SetConsoleTextAttribute(HANDLE console, WORD attributes);
