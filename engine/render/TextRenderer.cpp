/*
 * Turns runs of text into widths and pixels through SDL_ttf and keeps both results for later
 * frames. Render and MeasureWidth form the same RunKey, look in their own map, and on a miss take
 * an open font from FontFor and shape the run. Place then packs a rendered run's ink into the
 * current page, shelf by shelf. Hits are stamped with frame_, which EndFrame advances before it
 * drops the entries whose stamp has grown too old.
 */
#include "engine/render/TextRenderer.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "engine/core/Log.h"
#include "engine/render/ShapedLine.h"

namespace engine::render {

namespace {

constexpr const char* kDejaVuFolder = "/usr/share/fonts/truetype/dejavu/";

int ClampSize(int size) { return std::clamp(size, TextRenderer::kMinSize, TextRenderer::kMaxSize); }

}  // namespace

TextRenderer::TextRenderer() {
  if (TTF_Init() != 0) {
    LogError(std::string("render: cannot start SDL_ttf: ") + TTF_GetError());
  } else {
    ttf_ready_ = true;
  }
  RegisterFont(kDefaultFont, std::string(kDejaVuFolder) + "DejaVuSans.ttf",
               std::string(kDejaVuFolder) + "DejaVuSans-Bold.ttf");
}

TextRenderer::~TextRenderer() {
  for (auto& [key, font] : fonts_) TTF_CloseFont(font);
  fonts_.clear();
  if (ttf_ready_) TTF_Quit();
}

void TextRenderer::RegisterFont(const std::string& name, const std::string& regular_path,
                                const std::string& bold_path) {
  faces_[name] = Face{regular_path, bold_path.empty() ? regular_path : bold_path};
  widths_.clear();  // measured in the face the name had
}

TTF_Font* TextRenderer::FontFor(const std::string& font, int size, bool bold) {
  if (!ttf_ready_) return nullptr;
  auto face = faces_.find(font);
  // The constructor registers kDefaultFont and nothing removes a face, so this second lookup finds
  // an entry.
  if (face == faces_.end()) face = faces_.find(kDefaultFont);
  const std::string& file = bold ? face->second.bold : face->second.regular;
  // Keyed by file rather than by name: two names for one file share an open font, and sizes 600
  // and 512 meet in the same entry.
  const auto key = std::make_pair(file, ClampSize(size));
  auto it = fonts_.find(key);
  if (it != fonts_.end()) return it->second;
  if (failed_files_.count(file)) return nullptr;
  TTF_Font* f = TTF_OpenFont(file.c_str(), key.second);
  if (f == nullptr) {
    LogError("render: cannot open font " + file + ": " + TTF_GetError() +
             "; its text is not drawn");
    // Remembered for the file at every size, so a missing font is logged once and not tried again
    // for each run.
    failed_files_[file] = true;
    return nullptr;
  }
  fonts_[key] = f;
  return f;
}

std::string TextRenderer::RunKey(std::string_view text, const std::string& font, int size,
                                 bool bold) {
  // The separators keep name, size and text apart. The size is clamped first, so bold text asked
  // for at size 0 is keyed with "1b".
  std::string key = font + '\x1f' + std::to_string(ClampSize(size)) + (bold ? "b" : "r") + '\x1f';
  key.append(text);
  return key;
}

int TextRenderer::MeasureWidth(std::string_view text, const std::string& font, int size,
                               bool bold) {
  if (text.empty()) return 0;
  // Shaping a run is the dearest part of laying text out, and a steady UI measures the same
  // runs every frame.
  std::string key = RunKey(text, font, size, bold);
  if (auto it = widths_.find(key); it != widths_.end()) {
    it->second.last_used = frame_;
    return it->second.width;
  }
  TTF_Font* f = FontFor(font, size, bold);
  if (f == nullptr) return 0;
  const int w = std::max(ShapedLineWidth(f, std::string(text)), 0);
  // Bounded also between drawn frames, when texts change without being drawn.
  if (widths_.size() >= kMaxWidths) widths_.clear();
  widths_.emplace(std::move(key), CachedWidth{w, frame_});
  return w;
}

int TextRenderer::MeasureLine(const TextLine& line, const std::string& font, int size) {
  int w = 0;
  // Each run is shaped alone, with no kerning across a change of weight; LayOutText advances by
  // the same widths, so its alignment agrees with what it places.
  for (const TextRun& run : line) w += MeasureWidth(run.text, font, size, run.bold);
  return w;
}

int TextRenderer::LineHeight(const std::string& font, int size) {
  TTF_Font* f = FontFor(font, size, false);
  return f != nullptr ? TTF_FontLineSkip(f) : ClampSize(size);
}

int TextRenderer::FontHeight(const std::string& font, int size) {
  TTF_Font* f = FontFor(font, size, false);
  return f != nullptr ? TTF_FontHeight(f) : ClampSize(size);
}

TextImage TextRenderer::Render(std::string_view text, const std::string& font, int size,
                               bool bold) {
  if (text.empty()) return {};
  std::string key = RunKey(text, font, size, bold);
  auto it = runs_.find(key);
  if (it != runs_.end()) {
    it->second.last_used = frame_;
    return it->second.image;
  }
  TTF_Font* f = FontFor(font, size, bold);
  if (f == nullptr) return {};
  SDL_Surface* surface = RenderShapedLine(f, std::string(text));
  if (surface == nullptr) return {};
  // SDL_ttf hands out ARGB8888; pictures are RGBA bytes.
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(surface);
  if (rgba == nullptr) return {};
  SDL_LockSurface(rgba);
  // Rows and columns without ink are left out: drawn, they would blend nothing.
  const auto* pixels = static_cast<const std::uint8_t*>(rgba->pixels);
  // The box starts inside out, so a run without ink never gets x1 above x0. The right and bottom
  // edges are exclusive: ink in columns 2 to 5 gives x0 = 2, x1 = 6 and a width of 4.
  int x0 = rgba->w, y0 = rgba->h, x1 = 0, y1 = 0;
  for (int y = 0; y < rgba->h; ++y) {
    const std::uint8_t* row = pixels + static_cast<size_t>(y) * rgba->pitch;
    for (int x = 0; x < rgba->w; ++x) {
      if (row[x * 4 + 3] == 0) continue;
      x0 = std::min(x0, x);
      x1 = std::max(x1, x + 1);
      y0 = std::min(y0, y);
      y1 = y + 1;
    }
  }
  TextImage image;
  if (x1 > x0 && y1 > y0) {
    // The pointer starts at the box's corner, but the pitch stays that of the whole surface, so
    // each step down lands in the same column.
    image = Place(pixels + static_cast<size_t>(y0) * rgba->pitch + static_cast<size_t>(x0) * 4,
                  rgba->pitch, x1 - x0, y1 - y0);
    image.left = x0;
    image.top = y0;
  }
  SDL_UnlockSurface(rgba);
  SDL_FreeSurface(rgba);
  // A run of blanks is kept as well, with a null picture, so it is not rendered again every frame.
  runs_[key] = CachedRun{image, frame_};
  return image;
}

TextImage TextRenderer::Place(const std::uint8_t* rgba, int pitch, int width, int height) {
  constexpr int kGap = 1;  // keeps filtering from pulling in a neighbour's edge
  TextImage image;
  image.width = width;
  image.height = height;
  if (width + kGap > kPageSize || height + kGap > kPageSize) {
    // Too big to share a page: a picture of its own.
    image.picture = std::make_shared<Picture>(width, height);
  } else {
    // A shelf that is full on the right is closed, and the next begins below its tallest run: at
    // shelf_x_ 1000 a run 30 wide would need 1031 of 1024 columns.
    if (page_ && shelf_x_ + width + kGap > kPageSize) {
      shelf_y_ += shelf_height_;
      shelf_x_ = shelf_height_ = 0;
    }
    if (!page_ || shelf_y_ + height + kGap > kPageSize) {
      // The runs on the old page stay valid for this frame; later lookups re-render.
      for (auto it = runs_.begin(); it != runs_.end();)
        it = it->second.image.picture == page_ ? runs_.erase(it) : std::next(it);
      page_ = std::make_shared<Picture>(kPageSize, kPageSize);
      page_->alpha = true;
      page_->name = "text page";
      for (int y = 0; y < kWhiteBlock; ++y)
        std::fill_n(page_->Pixel(0, y), kWhiteBlock * 4, std::uint8_t{255});
      shelf_x_ = kWhiteBlock + kGap;
      shelf_y_ = shelf_height_ = 0;
    }
    image.picture = page_;
    image.x = shelf_x_;
    image.y = shelf_y_;
    shelf_x_ += width + kGap;
    shelf_height_ = std::max(shelf_height_, height + kGap);
  }
  Picture& p = *image.picture;
  for (int y = 0; y < height; ++y)
    std::memcpy(p.Pixel(image.x, image.y + y), rgba + static_cast<size_t>(y) * pitch,
                static_cast<size_t>(width) * 4);
  p.alpha = true;
  // A page's texture is then updated only where the run went.
  p.MarkChanged(image.x, image.y, width, height);
  return image;
}

std::vector<TextLine> TextRenderer::Split(std::string_view text, bool rich) {
  // There is one line from the start, so empty text gives one empty line and LayOutText can
  // subtract 1 from the count.
  std::vector<TextLine> lines(1);
  bool bold = false;
  std::string current;
  // Must run before `bold` changes, as it stores the text so far in the old weight. Empty
  // stretches add no run: with `rich`, "a<b></b>b" gives two plain runs, a and b.
  auto close_run = [&] {
    if (!current.empty()) lines.back().push_back({current, bold});
    current.clear();
  };
  for (size_t i = 0; i < text.size();) {
    if (text[i] == '\n') {
      close_run();
      lines.emplace_back();
      ++i;
    } else if (rich && text.compare(i, 3, "<b>") == 0) {
      close_run();
      bold = true;
      i += 3;
    } else if (rich && text.compare(i, 4, "</b>") == 0) {
      close_run();
      bold = false;
      i += 4;
    } else {
      current.push_back(text[i]);
      ++i;
    }
  }
  close_run();
  return lines;
}

void TextRenderer::EndFrame(int keep_frames) {
  ++frame_;
  const auto keep = static_cast<std::uint64_t>(std::max(keep_frames, 0));
  for (auto it = runs_.begin(); it != runs_.end();) {
    // With 120, a run last used in frame 10 stays while frame_ is up to 130 and goes at 131. Its
    // place on the page is not used again; only a fresh page brings room back.
    if (frame_ - it->second.last_used > keep)
      it = runs_.erase(it);
    else
      ++it;
  }
  for (auto it = widths_.begin(); it != widths_.end();) {
    if (frame_ - it->second.last_used > keep)
      it = widths_.erase(it);
    else
      ++it;
  }
}

}  // namespace engine::render
