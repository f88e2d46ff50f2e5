#pragma once

// How the program ends a line of its own text: as the C runtime's text mode would write
// it, written so from the start rather than by a pass over every byte on its way out.

#include <string_view>

inline constexpr std::string_view kLineEnd = "\r\n";
