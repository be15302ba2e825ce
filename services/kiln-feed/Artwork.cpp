/*
 * Draws logos, helmets, advertisements and head shots as PNG bytes and keeps them in memory. Each
 * public method builds a key and hands Cached a function that paints a Canvas from back to front
 * and encodes it; Cached runs it only when the key is not stored yet. Encoding goes through
 * stb_image_write, with zlib in place of its own compressor. The cache is shared under mutex_,
 * while every drawing works on a canvas of its own.
 */
#include "services/kiln-feed/Artwork.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/core/Picture.h"

namespace {

// The PNG writer's own deflate is slow on large flat areas; zlib's fastest level is many
// times faster and still packs tighter. Returns memory of malloc, as the writer frees it.
unsigned char* ZlibCompress(unsigned char* data, int length, int* out_length, int /*quality*/) {
  // compressBound gives the worst-case size, so the output buffer cannot be too small. compress2
  // takes size as the capacity and replaces it with the length really used.
  uLongf size = compressBound(static_cast<uLong>(length));
  auto* out = static_cast<unsigned char*>(std::malloc(size));
  if (!out) return nullptr;
  if (compress2(out, &size, data, static_cast<uLong>(length), Z_BEST_SPEED) != Z_OK) {
    std::free(out);
    return nullptr;
  }
  *out_length = static_cast<int>(size);
  return out;
}

}  // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
// Has to stand before stb_image_write.h is included and after ZlibCompress is declared, since the
// implementation in that header calls it by name.
#define STBIW_ZLIB_COMPRESS ZlibCompress
#include <stb/stb_easy_font.h>
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace kilnfeed {
namespace {

struct Rgba {
  std::uint8_t r, g, b, a;
};

// "#1E90FF" gives 30, 144, 255. Text that is too short or lacks the '#' gives mid grey, and if a
// pair is not hexadecimal, it and the pairs after it stay at 128. Alpha is always 255.
Rgba ParseColor(const std::string& hex) {
  unsigned r = 128, g = 128, b = 128;
  if (hex.size() >= 7 && hex[0] == '#') std::sscanf(hex.c_str() + 1, "%2x%2x%2x", &r, &g, &b);
  return {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b),
          255};
}

// t runs from 0 (all a) to 1 (all b); within that range the result fits a byte. A channel of 100
// mixed with 255 at 0.15 gives 123.25, rounded to 123.
Rgba Mix(Rgba a, Rgba b, float t) {
  const auto m = [t](std::uint8_t x, std::uint8_t y) {
    return static_cast<std::uint8_t>(std::lround(x + (y - x) * t));
  };
  return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), m(a.a, b.a)};
}

// The artwork is flat colour: choosing a row filter costs more than it saves. Set once
// before any worker draws.
const bool kUnfilteredRows = (stbi_write_force_png_filter = 0, true);

const Rgba kWhite{255, 255, 255, 255};
const Rgba kGrey{150, 150, 155, 255};

// The font has glyphs for printable ASCII only; tricodes come from outside files.
std::vector<char> Printable(const std::string& text) {
  std::vector<char> out;
  for (char ch : text) out.push_back(ch >= 32 && ch <= 126 ? ch : '?');
  out.push_back('\0');
  return out;
}

// A small canvas: filled shapes, block text and PNG output.
class Canvas {
 public:
  Canvas(int w, int h, Rgba fill = {0, 0, 0, 0}) : picture_(w, h) {
    Rect(0, 0, static_cast<float>(w), static_cast<float>(h), fill);
  }

  // Clips to the picture, so shapes may reach past its edges. The pixel is overwritten and not
  // blended, so a colour with alpha 0 erases what was there.
  void Set(int x, int y, Rgba c) {
    if (x < 0 || y < 0 || x >= picture_.width || y >= picture_.height) return;
    std::uint8_t* p = picture_.Pixel(x, y);
    p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
  }
  // The right and bottom edges are left out: y from 0 to 6 fills rows 0 to 5, so rectangles that
  // share an edge do not overlap.
  void Rect(float x0, float y0, float x1, float y1, Rgba c) {
    for (int y = std::max(0, static_cast<int>(y0));
         y < std::min(picture_.height, static_cast<int>(y1)); ++y) {
      for (int x = std::max(0, static_cast<int>(x0));
           x < std::min(picture_.width, static_cast<int>(x1)); ++x) {
        Set(x, y, c);
      }
    }
  }
  void Ellipse(float cx, float cy, float rx, float ry, Rgba c) {
    for (int y = static_cast<int>(cy - ry); y <= static_cast<int>(cy + ry); ++y) {
      for (int x = static_cast<int>(cx - rx); x <= static_cast<int>(cx + rx); ++x) {
        // Tests the centre of the pixel, hence the half; both radii must be above zero because
        // they are divisors.
        const float dx = (x + 0.5f - cx) / rx, dy = (y + 0.5f - cy) / ry;
        if (dx * dx + dy * dy <= 1.0f) Set(x, y, c);
      }
    }
  }
  void VerticalGradient(Rgba top, Rgba bottom) {
    for (int y = 0; y < picture_.height; ++y) {
      // The last row gets t = 1, so the bottom colour is reached exactly: row 127 of 128 is
      // 127/127. The max avoids dividing by zero in a picture one row high.
      Rect(0, static_cast<float>(y), static_cast<float>(picture_.width), y + 1.0f,
           Mix(top, bottom, static_cast<float>(y) / std::max(1, picture_.height - 1)));
    }
  }
  // Block letters centred on (cx, cy), `scale` pixels per font unit.
  void Text(const std::string& text, float cx, float cy, float scale, Rgba c) {
    std::vector<char> text_copy = Printable(text);
    // One buffer per thread, so drawings running at the same time do not overwrite each other's
    // quads. A quad takes 64 bytes, four corners of 16, so there is room for 1024.
    static thread_local std::vector<char> buffer(64 * 1024);
    const int quads = stb_easy_font_print(0, 0, text_copy.data(), nullptr, buffer.data(),
                                          static_cast<int>(buffer.size()));
    const float w = static_cast<float>(stb_easy_font_width(text_copy.data())) * scale;
    const float h = 7.0f * scale;
    const float ox = cx - w / 2, oy = cy - h / 2;
    for (int q = 0; q < quads; ++q) {
      // Corners 0 and 2 lie opposite each other, at bytes 0 and 32 of the quad, and are enough to
      // describe the rectangle.
      const float* v0 = reinterpret_cast<const float*>(buffer.data() + q * 64);
      const float* v2 = reinterpret_cast<const float*>(buffer.data() + q * 64 + 32);
      Rect(ox + v0[0] * scale, oy + v0[1] * scale, ox + v2[0] * scale, oy + v2[1] * scale, c);
    }
  }
  // The largest scale at which `text` fits in `width` pixels, at most `limit`.
  static float Fit(const std::string& text, float width, float limit) {
    std::vector<char> copy = Printable(text);
    // Empty text has width 0; counting it as 1 avoids a division by zero. Text 85 units wide in
    // 170 pixels gets scale 2, if the limit allows it.
    const int w = std::max(1, stb_easy_font_width(copy.data()));
    return std::min(limit, width / static_cast<float>(w));
  }
  void Mirror() {
    for (int y = 0; y < picture_.height; ++y) {
      // Stops at half the width, as going further would swap the pixels back. With an odd width
      // the middle column stays in place.
      for (int x = 0; x < picture_.width / 2; ++x) {
        std::swap_ranges(picture_.Pixel(x, y), picture_.Pixel(x, y) + 4,
                         picture_.Pixel(picture_.width - 1 - x, y));
      }
    }
  }

  std::string Png() const {
    std::string out;
    // The writer takes a plain function pointer, so the lambda captures nothing and receives the
    // output string through the context argument.
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
          static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                                     static_cast<std::size_t>(size));
        },
        &out, picture_.width, picture_.height, 4, picture_.rgba.data(), picture_.width * 4);
    return out;
  }

 private:
  engine::Picture picture_;
};

unsigned Hash(const std::string& text) {
  unsigned hash = 2166136261u;
  // Unsigned arithmetic wraps by definition, so a name gives the same value on every run. The cast
  // keeps bytes above 127 from being sign-extended.
  for (char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  return hash;
}

}  // namespace

// Drawing happens between the two locks, so a slow picture does not hold up other requests. Two
// threads may therefore draw the same key; emplace keeps the first result and both return that
// one. The returned copy is made while the lock is held.
template <typename Draw>
std::string Artwork::Cached(const std::string& key, Draw draw) {
  {
    std::lock_guard lock(mutex_);
    if (auto it = cache_.find(key); it != cache_.end()) return it->second;
  }
  std::string png = draw();
  std::lock_guard lock(mutex_);
  return cache_.emplace(key, std::move(png)).first->second;
}

std::string Artwork::Logo(const std::string& tricode, const std::string& color) {
  return Cached("logo/" + tricode, [&] {
    const Rgba team = ParseColor(color);
    Canvas c(256, 256);
    // Painted from large to small, so each disc leaves a ring of the one before: 12 pixels of
    // white, then 16 of team colour. The corners stay transparent.
    c.Ellipse(128, 128, 124, 124, kWhite);
    c.Ellipse(128, 128, 112, 112, team);
    c.Ellipse(128, 128, 96, 96, Mix(team, kWhite, 0.15f));
    c.Text(tricode, 129, 130, Canvas::Fit(tricode, 170, 12), kWhite);
    return c.Png();
  });
}

std::string Artwork::Helmet(const std::string& tricode, const std::string& color, bool home) {
  return Cached(std::string(home ? "helmet/home/" : "helmet/away/") + tricode, [&] {
    const Rgba team = ParseColor(color);
    const Rgba shell = home ? team : Mix(team, kWhite, 0.85f);
    const Rgba trim = home ? kWhite : team;
    Canvas c(256, 256);
    // Drawn facing right, as the away helmet looks across to the home side; the home helmet
    // is the mirror image, so the two face each other.
    c.Ellipse(120, 122, 100, 92, Mix(shell, Rgba{0, 0, 0, 255}, 0.25f));
    c.Ellipse(118, 118, 96, 88, shell);
    c.Rect(40, 112, 200, 120, trim);  // stripe
    // Erases the lower part of the shell by writing transparent pixels. The ear hole reaches down
    // to about row 172 and is drawn afterwards, so this cut does not clip it.
    c.Rect(30, 168, 150, 214, Rgba{0, 0, 0, 0});
    c.Ellipse(110, 150, 22, 22, Mix(shell, Rgba{0, 0, 0, 255}, 0.5f));  // ear hole
    c.Rect(176, 130, 238, 138, kGrey);                                  // face mask
    c.Rect(176, 160, 238, 168, kGrey);
    c.Rect(230, 124, 240, 196, kGrey);
    c.Rect(176, 188, 238, 196, kGrey);
    if (home) c.Mirror();
    // Written after mirroring, or the home letters would read backwards. The centre is mirrored by
    // hand instead: 256 - 100 = 156.
    c.Text(tricode, home ? 156 : 100, 80, Canvas::Fit(tricode, 90, 6), trim);
    return c.Png();
  });
}

std::string Artwork::SidelineAdvertisement() {
  return Cached("ad/sideline", [] {
    Canvas c(1024, 128);
    c.VerticalGradient(Rgba{20, 40, 90, 255}, Rgba{10, 20, 45, 255});
    c.Rect(0, 0, 1024, 6, Rgba{240, 190, 40, 255});
    c.Rect(0, 122, 1024, 128, Rgba{240, 190, 40, 255});
    const std::string text = "KILN SPORTS  -  YOUR SIDELINE PARTNER";
    // At most 960 of the 1024 pixels are used, which leaves 32 or more on each side.
    c.Text(text, 512, 66, Canvas::Fit(text, 960, 8), kWhite);
    return c.Png();
  });
}

std::string Artwork::TimeoutAdvertisement() {
  return Cached("ad/timeout", [] {
    Canvas c(800, 450);
    c.VerticalGradient(Rgba{200, 40, 40, 255}, Rgba{90, 10, 20, 255});
    c.Rect(150, 100, 650, 200, Rgba{120, 20, 30, 255});
    // Centred on the rectangle above, whose middle is (400, 150). The scales in this picture are
    // fixed and not fitted, so longer wording would not shrink to stay inside.
    c.Text("TIME-OUT", 400, 150, 9, kWhite);
    c.Text("PRESENTED BY KILN SPORTS", 400, 300, 4, Rgba{255, 220, 120, 255});
    c.Text("TAP TO LEARN MORE", 400, 380, 3, kWhite);
    return c.Png();
  });
}

std::string Artwork::HeadShot(const std::string& player, int width, int height) {
  // The size is part of the key, so each size of a player's picture is drawn and kept separately.
  return Cached("headshot/" + std::to_string(width) + "x" + std::to_string(height) + "/" + player,
                [&] {
                  const unsigned h = Hash(player);
                  // The mask lets through at most 95, so each background channel lies between 60
                  // and 155. The three channels and the skin tone use different bytes of the hash,
                  // so a player looks the same at every size.
                  const Rgba back{static_cast<std::uint8_t>(60 + (h & 0x5F)),
                                  static_cast<std::uint8_t>(60 + ((h >> 8) & 0x5F)),
                                  static_cast<std::uint8_t>(60 + ((h >> 16) & 0x5F)), 255};
                  const Rgba skin = Mix(Rgba{95, 60, 40, 255}, Rgba{240, 200, 170, 255},
                                        static_cast<float>((h >> 24) & 0xFF) / 255.0f);
                  Canvas c(width, height, back);
                  const float w = static_cast<float>(width), hh = static_cast<float>(height);
                  // The centre lies just below the lower edge, so only the top of this ellipse
                  // shows, as shoulders; Set drops the rest.
                  c.Ellipse(w / 2, hh * 1.02f, w * 0.48f, hh * 0.36f, Mix(back, kWhite, 0.6f));
                  // Both radii come from the width, so the head keeps its shape whatever the
                  // height.
                  c.Ellipse(w / 2, hh * 0.42f, w * 0.22f, w * 0.27f, skin);
                  return c.Png();
                });
}

}  // namespace kilnfeed
