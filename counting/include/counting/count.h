#pragma once

#include <cstdint>
#include <string_view>

/// Returns how many significant figures `token` has, counted on its bytes exactly as
/// typed: only '0' and the first '.' mean anything; every other byte is a figure.
/// The result lies between 0 and the token's length (saturating at INT32_MAX).
std::int32_t CountSignificantFigures(std::string_view token);
