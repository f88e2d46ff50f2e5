#pragma once

// What a kernel's translation unit includes before its target region: every standard
// header the engine's code there uses. One first included inside the region would have its
// inline functions built for that processor, and another file could then take those.

#include <algorithm>
#include <array>
#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>

#include "kernel_list.h"
#include "target_region.h"
#include "velmora/engine.h"
