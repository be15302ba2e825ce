#pragma once

#include <array>
#include <map>
#include <memory>
#include <vector>

#include "engine/core/Picture.h"
#include "engine/render/Camera.h"

namespace engine::render {

// Where a rectangle of a picture has ink (texels that are not fully see-through): its
// columns cut wherever kInkGap or more of them in a row are empty, each piece trimmed to
// the rows its columns ink. Drawn blended, the texels left out would change nothing, so
// drawing only the pieces gives the same pixels. Rectangles are in the picture's pixels
// (origin top-left); a picture without pixels gives the rectangle whole.
std::vector<PixelRect> InkPieces(const Picture& picture, const PixelRect& rect);
inline constexpr int kInkGap = 3;
// A rectangle is cut into at most this many pieces (the rest of it stays in the last one).
inline constexpr int kMaxInkPieces = 64;

// The ink pieces of text runs, found once per run. A run's rectangle of its page holds the
// same pixels for as long as the page lives (runs are only ever added to a page), so the
// pieces are kept by page and rectangle.
class InkPiecesCache {
 public:
  const std::vector<PixelRect>& Of(const PictureRef& picture, const PixelRect& rect);
  // Forgets pictures that are gone.
  void Prune();

 private:
  struct Entry {
    std::weak_ptr<Picture> picture;
    std::map<std::array<int, 4>, std::vector<PixelRect>> pieces;
  };
  std::map<const Picture*, Entry> entries_;
};

}  // namespace engine::render
