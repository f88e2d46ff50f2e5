#pragma once

// What the program writes of its own, and the word that ends it.

#include <string_view>

inline constexpr std::string_view kBanner = "Epic Velmora Solver\n";
inline constexpr std::string_view kPrompt = "> ";
inline constexpr std::string_view kStopWord = "exit";
