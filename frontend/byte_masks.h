#pragma once

#include <cstddef>
#include <cstdint>

#include "counting/count.h"

/// Classifies `stretches` stretches of 64 bytes from `bytes` into `masks`, marks in
/// `marked` (one word a stretch) the bytes equal to `byte`, and returns whether any of
/// the bytes is NUL.
bool ClassifyBytes(const char* bytes, std::size_t stretches, char byte, ByteMasks* masks,
                   std::uint64_t* marked);
