#pragma once

// The two console calls the program makes, under their Windows names, for systems
// without the Windows console: the text attribute becomes a terminal escape sequence.

using HANDLE = int;  // a file descriptor
using DWORD = unsigned long;
using WORD = unsigned short;
using BOOL = int;

inline constexpr DWORD STD_OUTPUT_HANDLE = static_cast<DWORD>(-11);

inline constexpr WORD FOREGROUND_BLUE = 0x01;
inline constexpr WORD FOREGROUND_GREEN = 0x02;
inline constexpr WORD FOREGROUND_RED = 0x04;
inline constexpr WORD FOREGROUND_INTENSITY = 0x08;
inline constexpr WORD BACKGROUND_BLUE = 0x10;
inline constexpr WORD BACKGROUND_GREEN = 0x20;
inline constexpr WORD BACKGROUND_RED = 0x40;
inline constexpr WORD BACKGROUND_INTENSITY = 0x80;

/// Returns the descriptor behind `which`, or -1 for a handle this layer does not know.
HANDLE GetStdHandle(DWORD which);

/// Sets the colours of text written to `console` from now on. Fails, writing nothing,
/// when `console` is not a terminal.
BOOL SetConsoleTextAttribute(HANDLE console, WORD attributes);
