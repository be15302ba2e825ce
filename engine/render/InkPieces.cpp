#include "engine/render/InkPieces.h"

#include <algorithm>
#include <cstddef>

namespace engine::render {

std::vector<PixelRect> InkPieces(const Picture& picture, const PixelRect& rect) {
  const bool inside = rect.x >= 0 && rect.y >= 0 && rect.width > 0 && rect.height > 0 &&
                      rect.x + rect.width <= picture.width &&
                      rect.y + rect.height <= picture.height;
  if (!inside || picture.empty() ||
      picture.rgba.size() < static_cast<std::size_t>(picture.width) * picture.height * 4) {
    return {rect};
  }
  // The first and one past the last inked row of each column (first == last: no ink).
  std::vector<int> top(static_cast<std::size_t>(rect.width), rect.height);
  std::vector<int> bottom(static_cast<std::size_t>(rect.width), 0);
  for (int y = 0; y < rect.height; ++y) {
    const std::uint8_t* row = picture.Pixel(rect.x, rect.y + y);
    for (int x = 0; x < rect.width; ++x) {
      if (row[x * 4 + 3] == 0) continue;
      top[x] = std::min(top[x], y);
      bottom[x] = y + 1;
    }
  }
  auto inked = [&](int x) { return bottom[x] > top[x]; };
  std::vector<PixelRect> pieces;
  int x = 0;
  while (x < rect.width) {
    while (x < rect.width && !inked(x)) ++x;
    if (x == rect.width) break;
    // The piece runs on over gaps narrower than kInkGap; the last piece takes the rest.
    const int start = x;
    int end = x + 1, y0 = top[x], y1 = bottom[x];
    const bool last = static_cast<int>(pieces.size()) + 1 == kMaxInkPieces;
    for (int gap = 0; x < rect.width && (last || gap < kInkGap); ++x) {
      if (!inked(x)) {
        ++gap;
        continue;
      }
      gap = 0;
      end = x + 1;
      y0 = std::min(y0, top[x]);
      y1 = std::max(y1, bottom[x]);
    }
    pieces.push_back({rect.x + start, rect.y + y0, end - start, y1 - y0});
  }
  return pieces;
}

const std::vector<PixelRect>& InkPiecesCache::Of(const PictureRef& picture, const PixelRect& rect) {
  Entry& e = entries_[picture.get()];
  // Another picture at the address of one that is gone: nothing kept applies.
  if (e.picture.lock() != picture) e = Entry{picture, {}};
  const std::array<int, 4> key{rect.x, rect.y, rect.width, rect.height};
  auto it = e.pieces.find(key);
  if (it == e.pieces.end()) it = e.pieces.emplace(key, InkPieces(*picture, rect)).first;
  return it->second;
}

void InkPiecesCache::Prune() {
  std::erase_if(entries_, [](const auto& entry) { return entry.second.picture.expired(); });
}

}  // namespace engine::render
