#pragma once

#include "engine/core/Component.h"

namespace kiln {

// Marks the end point of runs (and the marker template); it has no behaviour of its own.
class PointC : public engine::Component {};

}  // namespace kiln
