#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/Picture.h"

typedef struct _TTF_Font TTF_Font;

namespace engine::render {

// One stretch of a line in one weight.
struct TextRun {
  std::string text;
  bool bold = false;
};
using TextLine = std::vector<TextRun>;

// Where a rendered run sits: a rectangle of pixels (origin top-left) in `picture`. Only the
// run's ink is kept: the rectangle starts `left` pixels right of and `top` pixels below the
// top-left corner of the run as laid out (its pen position on the line's top).
struct TextImage {
  PictureRef picture;  // null: nothing to draw (no ink, or no font)
  int x = 0, y = 0, width = 0, height = 0;
  int left = 0, top = 0;
};

// Fonts through SDL_ttf. Faces are registered by name with a regular and a bold file; the
// DejaVu Sans pair is there from the start as "DejaVuSans" and is what an empty or unknown
// name gets. Rendered runs (white, coverage in alpha) are packed into shared atlas pages
// so that a screen of labels draws as a few batches, and kept until they go unused for a
// while, so a steady UI renders each text once, and a new run changes only its own
// rectangle of the page's texture. A full page is replaced by a fresh one; the old page's
// texture lives on until the renderer's end of frame.
class TextRenderer {
 public:
  static constexpr const char* kDefaultFont = "DejaVuSans";
  static constexpr int kMinSize = 1;
  static constexpr int kMaxSize = 512;

  TextRenderer();
  ~TextRenderer();
  TextRenderer(const TextRenderer&) = delete;
  TextRenderer& operator=(const TextRenderer&) = delete;

  void RegisterFont(const std::string& name, const std::string& regular_path,
                    const std::string& bold_path);

  // Width in pixels of one line of plain text (no tags, no line breaks).
  int MeasureWidth(std::string_view text, const std::string& font, int size, bool bold = false);
  // Width of a line split into runs.
  int MeasureLine(const TextLine& line, const std::string& font, int size);
  // Distance between the baselines of two lines, and the height of one rendered line.
  int LineHeight(const std::string& font, int size);
  int FontHeight(const std::string& font, int size);

  // The run's pixels; no picture for empty text or when no font could be opened.
  TextImage Render(std::string_view text, const std::string& font, int size, bool bold);

  // Splits text at "\n" into lines and, with `rich`, at <b> and </b> into runs; other
  // tags stay as written. Bold carries over line breaks.
  static std::vector<TextLine> Split(std::string_view text, bool rich);

  // Every page holds a small white block, so untextured quads can join a text batch.
  bool IsPage(const PictureRef& picture) const { return picture && picture == page_; }
  const PictureRef& page() const { return page_; }
  static constexpr int kWhiteBlock = 4;  // pixels at the page's top-left corner

  // Forgets rendered runs that were not used during the last `keep_frames` calls.
  void EndFrame(int keep_frames = 120);
  size_t cached_runs() const { return runs_.size(); }

 private:
  TTF_Font* FontFor(const std::string& font, int size, bool bold);
  // What a run is kept by: its face, size, weight and text.
  static std::string RunKey(std::string_view text, const std::string& font, int size, bool bold);

  struct Face {
    std::string regular;
    std::string bold;
  };
  struct CachedRun {
    TextImage image;
    std::uint64_t last_used = 0;
  };
  static constexpr int kPageSize = 1024;
  // Copies a rendered run into the page, starting a new page when it is full.
  TextImage Place(const std::uint8_t* rgba, int pitch, int width, int height);
  PictureRef page_;
  int shelf_x_ = 0, shelf_y_ = 0, shelf_height_ = 0;
  bool ttf_ready_ = false;
  std::map<std::string, Face> faces_;
  std::map<std::pair<std::string, int>, TTF_Font*> fonts_;  // by file and size
  std::map<std::string, bool> failed_files_;
  std::map<std::string, CachedRun> runs_;
  struct CachedWidth {
    int width = 0;
    std::uint64_t last_used = 0;
  };
  static constexpr std::size_t kMaxWidths = 8192;
  std::unordered_map<std::string, CachedWidth> widths_;
  std::uint64_t frame_ = 0;
};

}  // namespace engine::render
