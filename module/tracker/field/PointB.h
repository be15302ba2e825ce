#pragma once

#include "engine/core/Component.h"

namespace kiln {

// Marks the end point of curved plays; it has no behaviour of its own.
class PointB : public engine::Component {};

}  // namespace kiln
