/*
 * Converts between encoded image files and Picture pixels, and packs pixels into DXT blocks for
 * the GPU, with the stb libraries doing the coding. The functions share no state. Those that read
 * a Picture's pixels first check that its buffer is large enough, and failure comes back as a
 * value: an empty vector or DxtImage, false, or a null picture with a reason. Row order matters
 * throughout: `bottom_up` tells whether the first row in memory is the bottom one, and each
 * function that walks rows takes it into account or updates it.
 */
#include "engine/render/ImageCodec.h"

#include <stb_dxt.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/core/JpegCheck.h"
#include "engine/core/Log.h"

namespace engine::render {

namespace {

// Larger pictures than any GL here can hold are refused before decoding, and so are
// ones whose pixels alone would take more than 256 MiB (a small file can claim that).
constexpr int kMaxSide = 16384;
// Stricter than the side limit for squarish pictures: 8192x8192 is exactly 64 Mi pixels and
// passes, while 16384x16384 is refused.
constexpr long long kMaxPixels = 64LL * 1024 * 1024;

// Widening before the multiplication keeps large sizes from overflowing int.
bool PixelsComplete(const Picture& p) {
  return !p.empty() && p.rgba.size() >= static_cast<size_t>(p.width) * p.height * 4;
}

}  // namespace

std::vector<std::uint8_t> EncodePng(const Picture& picture) {
  std::vector<std::uint8_t> out;
  if (!PixelsComplete(picture)) return out;
  const int channels = picture.alpha ? 4 : 3;
  const size_t row = static_cast<size_t>(picture.width) * channels;
  std::vector<std::uint8_t> pixels(row * picture.height);
  for (int y = 0; y < picture.height; ++y) {
    // PNG stores the top row first, so for a bottom-up picture of height 4 output row 0 comes from
    // source row 3.
    int src_y = picture.bottom_up ? picture.height - 1 - y : y;
    const std::uint8_t* src = picture.Pixel(0, src_y);
    std::uint8_t* dst = &pixels[row * y];
    if (channels == 4) {
      std::memcpy(dst, src, row);
    } else {
      // Drops the fourth byte of each pixel; a picture without alpha becomes a 3-channel PNG.
      for (int x = 0; x < picture.width; ++x) std::memcpy(dst + x * 3, src + x * 4, 3);
    }
  }
  // Appends, so it works however many pieces the encoder delivers. It captures nothing because stb
  // takes a plain function pointer; the output vector travels through `ctx`.
  auto sink = [](void* ctx, void* data, int size) {
    auto* v = static_cast<std::vector<std::uint8_t>*>(ctx);
    auto* b = static_cast<std::uint8_t*>(data);
    v->insert(v->end(), b, b + size);
  };
  if (!stbi_write_png_to_func(sink, &out, picture.width, picture.height, channels, pixels.data(),
                              static_cast<int>(row)))
    out.clear();
  return out;
}

// Writes beside the target and then renames, so a failed write leaves an existing file at `path`
// untouched.
bool WritePng(const std::string& path, const Picture& picture) {
  std::vector<std::uint8_t> png = EncodePng(picture);
  if (png.empty()) {
    LogError("render: cannot encode a " + std::to_string(picture.width) + "x" +
             std::to_string(picture.height) + " picture as PNG for " + path);
    return false;
  }
  std::string tmp = path + ".tmp";
  {
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    // Closing flushes the buffer, so a full disk may show up only here; the stream is therefore
    // tested afterwards.
    f.close();
    if (!f) {
      std::error_code ec;
      std::filesystem::remove(tmp, ec);
      LogError("render: cannot write " + path);
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  if (ec) {
    std::filesystem::remove(tmp, ec);
    LogError("render: cannot replace " + path + ": " + ec.message());
    return false;
  }
  return true;
}

DecodedImage DecodeImage(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return {nullptr, "empty image data"};
  // stb takes the length as an int.
  if (bytes.size() > static_cast<size_t>(INT32_MAX)) return {nullptr, "image data too large"};
  if (std::string reason;
      !JpegTablesFit({reinterpret_cast<const char*>(bytes.data()), bytes.size()}, &reason)) {
    return {nullptr, "not a readable image: " + reason};
  }
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  const int len = static_cast<int>(bytes.size());
  int w = 0, h = 0, comp = 0;
  // Reads the dimensions without decoding pixels, so the limits below apply before the large
  // allocation.
  if (!stbi_info_from_memory(data, len, &w, &h, &comp))
    return {nullptr, std::string("not a readable image: ") + stbi_failure_reason()};
  if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide ||
      static_cast<long long>(w) * h > kMaxPixels)
    return {nullptr, "image size " + std::to_string(w) + "x" + std::to_string(h) + " not accepted"};
  // The final 4 asks for RGBA output, while `comp` still receives the channel count of the file
  // itself.
  stbi_uc* pixels = stbi_load_from_memory(data, len, &w, &h, &comp, 4);
  if (pixels == nullptr)
    return {nullptr, std::string("image decoding failed: ") + stbi_failure_reason()};
  auto picture = std::make_shared<Picture>(w, h);
  std::memcpy(picture->rgba.data(), pixels, picture->rgba.size());
  stbi_image_free(pixels);
  // Two channels are grey with alpha, four are RGBA; one and three carry no alpha.
  picture->alpha = comp == 2 || comp == 4;
  picture->revision = 1;
  return {picture, {}};
}

// Reverses the rows in memory and the flag with them, so the picture still shows the same way up.
// The raised revision makes FrameSignature see the change.
void FlipRows(Picture& picture) {
  if (!PixelsComplete(picture)) return;
  const size_t row = static_cast<size_t>(picture.width) * 4;
  // With 5 rows this swaps 0 with 4 and 1 with 3; the middle row stays.
  for (int top = 0, bottom = picture.height - 1; top < bottom; ++top, --bottom)
    std::swap_ranges(picture.Pixel(0, top), picture.Pixel(0, top) + row, picture.Pixel(0, bottom));
  picture.bottom_up = !picture.bottom_up;
  ++picture.revision;
}

DxtImage CompressDxt(const Picture& picture, bool high_quality) {
  DxtImage out;
  if (!PixelsComplete(picture)) return out;
  out.width = picture.width;
  out.height = picture.height;
  out.alpha = picture.alpha;
  // Rounds up to whole 4x4 blocks: a width of 10 needs 3.
  const int bw = (picture.width + 3) / 4, bh = (picture.height + 3) / 4;
  // DXT5 takes 16 bytes per block, DXT1 takes 8.
  const size_t block_bytes = out.alpha ? 16 : 8;
  out.blocks.resize(static_cast<size_t>(bw) * bh * block_bytes);
  std::uint8_t tile[64];
  std::uint8_t* dst = out.blocks.data();
  // Blocks go in GL's order: from the first row of the texture, which is the bottom row.
  for (int by = 0; by < bh; ++by) {
    for (int bx = 0; bx < bw; ++bx) {
      for (int j = 0; j < 4; ++j) {
        // Repeats the last row to fill a partial block: with height 10, the third block row reads
        // rows 8, 9, 9, 9. Columns do the same below.
        int gy = std::min(by * 4 + j, picture.height - 1);
        int y = picture.bottom_up ? gy : picture.height - 1 - gy;
        for (int i = 0; i < 4; ++i) {
          int x = std::min(bx * 4 + i, picture.width - 1);
          std::memcpy(&tile[(j * 4 + i) * 4], picture.Pixel(x, y), 4);
          // Without alpha the fourth byte may hold anything, so the encoder is given opaque
          // pixels.
          if (!out.alpha) tile[(j * 4 + i) * 4 + 3] = 255;
        }
      }
      stb_compress_dxt_block(dst, tile, out.alpha ? 1 : 0,
                             high_quality ? STB_DXT_HIGHQUAL : STB_DXT_NORMAL);
      dst += block_bytes;
    }
  }
  return out;
}

}  // namespace engine::render
