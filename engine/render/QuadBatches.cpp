#include "engine/render/QuadBatches.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace engine::render {

namespace {

// Plain-colour quads up to this many pixels join the text page's batch (sampling its white
// block); larger ones draw in batches of their own without a texture fetch, which costs
// the software rasteriser half as much per pixel as a textured one.
constexpr int kPlainOnPagePixels = 4096;

// Rasterisers snap vertices to a sub-pixel grid (1/16 of a pixel or finer) before they
// test pixel centres: a centre this close to an edge may land on either side of it.
constexpr float kCentreSlack = 1.0f / 16;

}  // namespace

UvRect QuadBatches::Bind(const PictureRef& picture, const UvRect& uv, const Rect2D& r,
                         const Color& color, const Rect2D& clip, bool share_page,
                         bool texel_exact) {
  target_ = -1;
  // The pixels the quad can touch: those whose centres may fall inside it, within the whole
  // pixels the clip's scissor lets through. Pieces that meet between pixel centres then
  // share no pixel, and can go in batches drawn in any order.
  const float fx0 = std::max(r.x, std::floor(clip.x)), fy0 = std::max(r.y, std::floor(clip.y));
  const float fx1 = std::min(r.x + r.width, std::ceil(clip.x + clip.width));
  const float fy1 = std::min(r.y + r.height, std::ceil(clip.y + clip.height));
  // Also false for coordinates that are not numbers.
  if (!(fx0 < fx1 && fy0 < fy1)) return uv;
  const int x0 = static_cast<int>(std::ceil(fx0 - 0.5f - kCentreSlack));
  const int y0 = static_cast<int>(std::ceil(fy0 - 0.5f - kCentreSlack));
  const int x1 = static_cast<int>(std::floor(fx1 - 0.5f + kCentreSlack)) + 1;
  const int y1 = static_cast<int>(std::floor(fy1 - 0.5f + kCentreSlack)) + 1;
  if (x0 >= x1 || y0 >= y1) return uv;
  const int columns = (width_ + kCell - 1) / kCell, rows = (height_ + kCell - 1) / kCell;
  if (columns != cover_columns_ || rows != cover_rows_) {
    cover_.assign(static_cast<size_t>(columns) * rows, 0);
    cover_columns_ = columns;
    cover_rows_ = rows;
    covered_row0_ = 0;
    covered_row1_ = -1;
  }
  const int c0 = x0 / kCell, c1 = (x1 - 1) / kCell, r0 = y0 / kCell, r1 = (y1 - 1) / kCell;
  // The last batch that drew in the quad's cells; an older batch takes the quad only when
  // no quad of the batches in between touches its pixels.
  const PixelBox box{x0, y0, x1, y1};
  int barrier = 0;
  for (int row = r0; row <= r1; ++row) {
    const int* cells = &cover_[static_cast<size_t>(row) * columns];
    for (int c = c0; c <= c1; ++c) barrier = std::max(barrier, cells[c]);
  }
  // Quads of a see-through colour batch apart from those of a solid one, so that these
  // can draw without blending.
  const bool see_through = color.a < 1;
  auto last_of = [&](const Picture* p, bool translucent) {
    auto it = latest_.find({p, translucent});
    return it == latest_.end() ? -1 : it->second;
  };
  auto fits = [&](int b) {
    return b >= 0 && (b + 1 >= barrier || NothingBetween(b, barrier, box));
  };
  int batch = last_of(picture.get(), see_through);
  if (!fits(batch)) batch = -1;
  UvRect out = uv;
  const bool small = static_cast<long>(x1 - x0) * (y1 - y0) <= kPlainOnPagePixels;
  if (!picture && small && share_page && text_.page()) {
    // A plain colour samples the page's white block as well as the white texture.
    const int on_page =
        std::max(last_of(text_.page().get(), false), last_of(text_.page().get(), true));
    if (on_page > batch && fits(on_page)) {
      batch = on_page;
      const float w = static_cast<float>(text_.page()->width);
      const float h = static_cast<float>(text_.page()->height);
      const float u = TextRenderer::kWhiteBlock * 0.5f / w;
      const float v = 1 - TextRenderer::kWhiteBlock * 0.5f / h;
      out = {u, v, u, v};
      texel_exact = true;  // the middle of a white block: white either way
    }
  }
  if (batch < 0) batch = NewBatch(picture, see_through);
  for (int row = r0; row <= r1; ++row) {
    int* cells = &cover_[static_cast<size_t>(row) * columns];
    for (int c = c0; c <= c1; ++c) cells[c] = std::max(cells[c], batch + 1);
  }
  Batch& b = batches_[batch];
  b.texel_exact = (b.boxes.empty() || b.texel_exact) && texel_exact;
  if (b.boxes.empty()) {
    b.bounds = box;
  } else {
    b.bounds = {std::min(b.bounds.x0, x0), std::min(b.bounds.y0, y0), std::max(b.bounds.x1, x1),
                std::max(b.bounds.y1, y1)};
  }
  b.boxes.push_back(box);
  covered_row0_ = covered_row1_ < 0 ? r0 : std::min(covered_row0_, r0);
  covered_row1_ = std::max(covered_row1_, r1);
  target_ = batch;
  return out;
}

int QuadBatches::NewBatch(const PictureRef& picture, bool see_through) {
  if (batch_count_ == batches_.size()) batches_.emplace_back();
  batches_[batch_count_].picture = picture;
  const int index = static_cast<int>(batch_count_++);
  latest_[{picture.get(), see_through}] = index;
  return index;
}

bool QuadBatches::NothingBetween(int batch, int barrier, const PixelBox& box) const {
  auto overlap = [](const PixelBox& a, const PixelBox& b) {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
  };
  int budget = 256;
  for (int i = barrier - 1; i > batch; --i) {
    const Batch& other = batches_[i];
    if (!overlap(other.bounds, box)) continue;
    for (const PixelBox& b : other.boxes) {
      if (--budget < 0 || overlap(b, box)) return false;
    }
  }
  return true;
}

void QuadBatches::Reset() {
  for (size_t i = 0; i < batch_count_; ++i) {
    batches_[i].picture.reset();
    batches_[i].vertices.clear();
    batches_[i].indices.clear();
    batches_[i].boxes.clear();
  }
  batch_count_ = 0;
  target_ = -1;
  latest_.clear();
  if (covered_row1_ >= covered_row0_) {
    std::fill(cover_.begin() + static_cast<std::ptrdiff_t>(covered_row0_) * cover_columns_,
              cover_.begin() + static_cast<std::ptrdiff_t>(covered_row1_ + 1) * cover_columns_, 0);
  }
  covered_row0_ = 0;
  covered_row1_ = -1;
}

void QuadBatches::AddQuad(const Rect2D& r, const UvRect& uv, const Color& color) {
  AddQuad(r, uv, {color, color, color, color});
}

void QuadBatches::AddQuad(const Rect2D& r, const UvRect& uv, const std::array<Color, 4>& corners) {
  if (target_ < 0) return;
  std::vector<Vertex>& vertices = batches_[target_].vertices;
  const auto base = static_cast<std::uint32_t>(vertices.size());
  // Screen y grows downwards while v grows upwards.
  vertices.push_back({{r.x, r.y, 0}, {uv.u0, uv.v1}, corners[0]});
  vertices.push_back({{r.x + r.width, r.y, 0}, {uv.u1, uv.v1}, corners[1]});
  vertices.push_back({{r.x + r.width, r.y + r.height, 0}, {uv.u1, uv.v0}, corners[2]});
  vertices.push_back({{r.x, r.y + r.height, 0}, {uv.u0, uv.v0}, corners[3]});
  batches_[target_].indices.insert(batches_[target_].indices.end(),
                                   {base, base + 1, base + 2, base, base + 2, base + 3});
}

void QuadBatches::AddFan(const std::vector<Vec2>& points, const Rect2D& r, const UvRect& uv,
                         const Color& color) {
  if (target_ < 0) return;
  std::vector<Vertex>& vertices = batches_[target_].vertices;
  std::vector<std::uint32_t>& indices = batches_[target_].indices;
  const auto base = static_cast<std::uint32_t>(vertices.size());
  for (Vec2 p : points) {
    const float fx = (p.x + 1) * 0.5f, fy = (p.y + 1) * 0.5f;
    vertices.push_back({{r.x + fx * r.width, r.y + (1 - fy) * r.height, 0},
                        {Lerp(uv.u0, uv.u1, fx), Lerp(uv.v0, uv.v1, fy)},
                        color});
  }
  for (std::uint32_t i = 1; i + 1 < points.size(); ++i)
    indices.insert(indices.end(), {base, base + i, base + i + 1});
}

}  // namespace engine::render
