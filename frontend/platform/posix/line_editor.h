#pragma once

#include <optional>

#include "streams.h"

/// Standard input and output with lines edited as they are typed, for when both are a
/// terminal; none where this build or this system has no line editor, and then the
/// program reads its input as it comes.
std::optional<Streams> OpenLineEditor();
