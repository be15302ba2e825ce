#pragma once

#include <string_view>

#include "engine/core/Math.h"

namespace kiln {

// "RRGGBB" -> an opaque colour, each pair a byte scaled to 0..1. Team colours come from the
// team list, so a text that is not six hexadecimal digits is logged and drawn white rather
// than failing the play it belongs to.
engine::Color HexToColor(std::string_view hex);

}  // namespace kiln
