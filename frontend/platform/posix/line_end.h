#pragma once

// How the program ends a line of its own text.

#include <string_view>

inline constexpr std::string_view kLineEnd = "\n";
