#pragma once

// What the program writes of its own, and the word that ends it.

#include <string_view>

#include "line_end.h"

inline constexpr std::string_view kBanner = "Epic Velmora Solver";  // then a line end
inline constexpr std::string_view kPrompt = "> ";
inline constexpr std::string_view kStopWord = "exit";
