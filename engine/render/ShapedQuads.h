#pragma once

#include "engine/core/Math.h"
#include "engine/core/Picture.h"
#include "engine/render/Draw2DTypes.h"
#include "engine/render/PictureShape.h"
#include "engine/render/QuadBatches.h"

namespace engine::render {

// Quads smaller than this are drawn as they are rather than through their picture's shape,
// and so are those whose inside of one colour would cover fewer pixels.
inline constexpr float kShapedPixels = 4096;

// Adds a picture's quad through the picture's shape where that reads fewer texels: its
// inside of one colour (with its cross, when it has one) without a texture and the rest
// from the picture, or a gradient as strips of vertex colours, one per straight run. False (nothing
// added) when the quad is better drawn as it is. `visible` as for QuadBatches::Bind.
bool AddShapedQuad(QuadBatches& batches, const PictureShape& shape, const PictureRef& picture,
                   const Rect2D& r, const UvRect& uv, const Color& color, const Rect2D& visible);

}  // namespace engine::render
