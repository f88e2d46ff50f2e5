#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

/// Returns how many significant figures `token` has, counted on its bytes exactly as
/// typed: only '0' and the first '.' mean anything; every other byte is a figure.
/// The result lies between 0 and the token's length (saturating at INT32_MAX).
std::int32_t CountSignificantFigures(std::string_view token);

/// How many bytes past a token's end `CountSignificantFiguresPadded` may read.
inline constexpr std::size_t kTokenPadding = 16;

/// The same count, for a token followed in memory by at least `kTokenPadding` readable
/// bytes, whatever their values. Reading whole words past the end saves the count from
/// stepping carefully over the token's last bytes.
std::int32_t CountSignificantFiguresPadded(std::string_view token);
