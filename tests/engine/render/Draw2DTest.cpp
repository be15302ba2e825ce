#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "GlFixture.h"
#include "engine/render/Draw2D.h"
#include "engine/render/ImageCodec.h"
#include "engine/render/TextLayout.h"

namespace engine::render {
namespace {

class Draw2DTest : public GlFixture {
 protected:
  void SetUp() override {
    GlFixture::SetUp();
    renderer_->BeginCamera(OrthoCamera());
    renderer_->EndCamera();
    draw2d_->Begin();
  }
  // Screen pixel in canvas coordinates (origin top-left).
  static Color Canvas(const Picture& p, int x, int y) { return At(p, x, kSize - 1 - y); }
  static void ExpectCanvas(const Picture& p, int x, int y, Color want, float tol = 0.02f) {
    ExpectColor(p, x, kSize - 1 - y, want, tol);
  }
  Picture Finish() {
    draw2d_->End();
    return Screen();
  }
  // The picture drawn at `rect` over a blue screen.
  Picture OverBlue(const PictureRef& picture, const Rect2D& rect) {
    draw2d_->Begin();
    draw2d_->DrawRect({0, 0, 200, 200}, {0, 0, 1, 1});
    Image2D image;
    image.rect = rect;
    image.picture = picture;
    draw2d_->DrawImage(image);
    return Finish();
  }
  // Bounding box of pixels brighter than half, in canvas coordinates.
  static Rect2D LitBox(const Picture& p) {
    int x0 = kSize, y0 = kSize, x1 = -1, y1 = -1;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x)
        if (Canvas(p, x, y).r > 0.5f) {
          x0 = std::min(x0, x);
          y0 = std::min(y0, y);
          x1 = std::max(x1, x);
          y1 = std::max(y1, y);
        }
    if (x1 < 0) return {};
    return {static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1 - x0 + 1),
            static_cast<float>(y1 - y0 + 1)};
  }
};

TEST_F(Draw2DTest, ColouredQuadSitsAtItsPixelsFromTheTopLeft) {
  draw2d_->DrawRect({10, 20, 30, 40}, {1, 0, 0, 1});
  Picture p = Finish();
  ExpectCanvas(p, 10, 20, {1, 0, 0, 1});
  ExpectCanvas(p, 39, 59, {1, 0, 0, 1});
  ExpectCanvas(p, 40, 30, {0, 0, 0, 1});
  ExpectCanvas(p, 20, 60, {0, 0, 0, 1});
  ExpectCanvas(p, 9, 30, {0, 0, 0, 1});
}

TEST_F(Draw2DTest, TexturedQuadIsUprightAndTinted) {
  auto picture = std::make_shared<Picture>(2, 2);
  const std::uint8_t px[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  std::copy(px, px + 16, picture->rgba.begin());
  Image2D image;
  image.rect = {0, 0, 100, 100};
  image.picture = picture;
  draw2d_->DrawImage(image);
  image.rect = {100, 100, 100, 100};
  image.color = {0.5f, 0.5f, 0.5f, 1};
  draw2d_->DrawImage(image);
  Picture p = Finish();
  // Texel centres fall half a pixel off the pixel centres: allow the filter's blend.
  ExpectCanvas(p, 25, 25, {1, 0, 0, 1}, 0.05f);
  ExpectCanvas(p, 75, 25, {0, 1, 0, 1}, 0.05f);
  ExpectCanvas(p, 25, 75, {0, 0, 1, 1}, 0.05f);
  ExpectCanvas(p, 175, 175, {0.5f, 0.5f, 0.5f, 1}, 0.05f);
}

TEST_F(Draw2DTest, ColourAlphaBlends) {
  draw2d_->DrawRect({0, 0, 200, 200}, {0, 0, 1, 1});
  draw2d_->DrawRect({50, 50, 100, 100}, {1, 0, 0, 0.25f});
  Picture p = Finish();
  ExpectCanvas(p, 100, 100, {0.25f, 0, 0.75f, 1});
}

// Opaque batches are drawn without blending; a picture's own alpha, also one that appears in
// a later revision of its pixels, must still let what is under it through.
TEST_F(Draw2DTest, PictureAlphaBlendsEvenAfterThePictureWasOpaque) {
  auto picture = std::make_shared<Picture>(1, 1);
  std::fill(picture->rgba.begin(), picture->rgba.end(), 255);
  auto draw = [&] { return OverBlue(picture, {50, 50, 100, 100}); };
  ExpectCanvas(draw(), 100, 100, {1, 1, 1, 1});
  picture->rgba = {255, 0, 0, 64};
  ++picture->revision;
  const Picture p = draw();
  ExpectCanvas(p, 100, 100, {0.25f, 0, 0.75f, 1});
  ExpectCanvas(p, 10, 10, {0, 0, 1, 1});
}

TEST_F(Draw2DTest, ClipsNestAndEnd) {
  draw2d_->PushClip({0, 0, 100, 200});
  draw2d_->PushClip({50, 0, 100, 100});  // leaves x 50..99, y 0..99
  draw2d_->DrawRect({0, 0, 200, 200}, {1, 0, 0, 1});
  draw2d_->PopClip();
  draw2d_->PopClip();
  draw2d_->DrawRect({180, 180, 20, 20}, {0, 1, 0, 1});
  Picture p = Finish();
  EXPECT_EQ(LitBox(p).x, 50);
  EXPECT_EQ(LitBox(p).width, 50);
  EXPECT_EQ(LitBox(p).height, 100);
  ExpectCanvas(p, 190, 190, {0, 1, 0, 1});
}

TEST_F(Draw2DTest, FillsCutTheRectangle) {
  struct Case {
    const char* name;
    FillParams fill;
    Rect2D lit;
  };
  const Case cases[] = {
      {"horizontal from the left", {FillMethod::kHorizontal, 0, 0.25f, true}, {0, 0, 50, 200}},
      {"horizontal from the right", {FillMethod::kHorizontal, 1, 0.25f, true}, {150, 0, 50, 200}},
      {"vertical from the bottom", {FillMethod::kVertical, 0, 0.5f, true}, {0, 100, 200, 100}},
      {"vertical from the top", {FillMethod::kVertical, 1, 0.5f, true}, {0, 0, 200, 100}},
      // From the top clockwise by half a turn: the right half.
      {"radial half", {FillMethod::kRadial360, 2, 0.5f, true}, {100, 0, 100, 200}},
      // From the bottom anticlockwise by a quarter: the lower right quarter.
      {"radial quarter", {FillMethod::kRadial360, 0, 0.25f, false}, {100, 100, 100, 100}},
      {"radial full", {FillMethod::kRadial360, 0, 1.0f, true}, {0, 0, 200, 200}},
  };
  for (const Case& c : cases) {
    draw2d_->Begin();
    draw2d_->DrawRect({0, 0, 200, 200}, {0, 0, 0, 1});
    Image2D image;
    image.rect = {0, 0, 200, 200};
    image.fill = c.fill;
    draw2d_->DrawImage(image);
    Rect2D lit = LitBox(Finish());
    EXPECT_NEAR(lit.x, c.lit.x, 1) << c.name;
    EXPECT_NEAR(lit.y, c.lit.y, 1) << c.name;
    EXPECT_NEAR(lit.width, c.lit.width, 1) << c.name;
    EXPECT_NEAR(lit.height, c.lit.height, 1) << c.name;
  }
}

TEST_F(Draw2DTest, RadialFillThreeQuartersLeavesOneQuarterEmpty) {
  Image2D image;
  image.rect = {0, 0, 200, 200};
  image.fill = {FillMethod::kRadial360, 2, 0.75f, true};  // top, clockwise: misses upper left
  draw2d_->DrawImage(image);
  Picture p = Finish();
  ExpectCanvas(p, 50, 50, {0, 0, 0, 1});
  ExpectCanvas(p, 150, 50, {1, 1, 1, 1});
  ExpectCanvas(p, 50, 150, {1, 1, 1, 1});
  ExpectCanvas(p, 150, 150, {1, 1, 1, 1});
  ExpectCanvas(p, 5, 195, {1, 1, 1, 1});  // the corner is filled, not cut off
}

TEST_F(Draw2DTest, PreserveAspectFitsAndCentres) {
  auto wide = std::make_shared<Picture>(4, 2);
  std::fill(wide->rgba.begin(), wide->rgba.end(), std::uint8_t{255});
  Image2D image;
  image.rect = {0, 0, 200, 200};
  image.picture = wide;
  image.preserve_aspect = true;
  draw2d_->DrawImage(image);
  Rect2D lit = LitBox(Finish());
  EXPECT_NEAR(lit.y, 50, 1);
  EXPECT_NEAR(lit.height, 100, 1);
  EXPECT_NEAR(lit.width, 200, 1);
}

TEST_F(Draw2DTest, TextFillsTheMeasuredWidthAtItsAnchor) {
  TextBlock block;
  block.text = "Kiln 24";
  block.size = 32;
  block.rich_text = false;
  block.rect = {0, 0, 200, 200};
  block.alignment = TextAnchor::kMiddleCenter;
  const int width = draw2d_->TextWidth(block.text, "", 32);
  ASSERT_GT(width, 60);
  draw2d_->DrawText(block);
  Picture p = Finish();
  WritePng(OutputPath("text.png"), p);
  Rect2D lit = LitBox(p);
  // Glyph ink sits inside the advance, a pixel or two in from each end.
  EXPECT_NEAR(lit.width, width, 4);
  EXPECT_NEAR(lit.x + lit.width / 2, 100, 3);
  EXPECT_NEAR(lit.y + lit.height / 2, 100, 6);
  EXPECT_GT(lit.height, 16);
}

TEST_F(Draw2DTest, ALineWrittenFromTheRightReadsFromTheRight) {
  // "Sunday 24" in Arabic: the word is read first, from the right, so the number stands at
  // the left, drawn exactly as the number alone is; the line is as wide as measured.
  const std::string line = "\u0627\u0644\u0623\u062d\u062f 24";
  TextBlock block;
  block.size = 32;
  block.rich_text = false;
  block.rect = {10, 0, 190, 200};
  block.alignment = TextAnchor::kMiddleLeft;
  block.text = "24";
  draw2d_->DrawText(block);
  Picture number = Finish();
  const Rect2D number_box = LitBox(number);
  draw2d_->Begin();
  block.text = line;
  draw2d_->DrawText(block);
  Picture p = Finish();
  WritePng(OutputPath("text_right_to_left.png"), p);
  const Rect2D lit = LitBox(p);
  EXPECT_NEAR(lit.width, draw2d_->TextWidth(line, "", 32), 6);
  EXPECT_NEAR(lit.x, number_box.x, 1);
  // The ink that starts the line is the number's first figure, not a letter of the word.
  auto first_stroke = [](const Picture& picture, int from) {
    int x = from;
    for (bool inked = true; inked && x < kSize; ++x) {
      inked = false;
      for (int y = 0; y < kSize && !inked; ++y) inked = Canvas(picture, x, y).r > 0.5f;
    }
    return x - from;
  };
  EXPECT_NEAR(first_stroke(p, static_cast<int>(lit.x)),
              first_stroke(number, static_cast<int>(number_box.x)), 1)
      << "the number is not where a right-to-left line puts it";
}

TEST_F(Draw2DTest, TextTakesColourAndAlignsToCorners) {
  TextBlock block;
  block.text = "X";
  block.size = 40;
  block.color = {1, 0, 0, 1};
  block.rect = {10, 10, 180, 180};
  block.alignment = TextAnchor::kLowerRight;
  draw2d_->DrawText(block);
  Picture p = Finish();
  Rect2D lit = LitBox(p);
  EXPECT_NEAR(lit.x + lit.width, 190, 4);
  EXPECT_NEAR(lit.y + lit.height, 190, 12);  // the descent lies under the glyph
  EXPECT_GT(lit.y, 120);
  Color ink = Canvas(p, static_cast<int>(lit.x + lit.width / 2), static_cast<int>(lit.y + 2));
  EXPECT_LT(ink.g, 0.1f);
}

TEST_F(Draw2DTest, BoldAndRichTextMeasureWider) {
  const int regular = draw2d_->TextWidth("Touchdown", "", 20);
  const int bold = draw2d_->TextWidth("Touchdown", "", 20, true);
  EXPECT_GT(bold, regular);
  EXPECT_EQ(draw2d_->TextWidth("<b>Touchdown</b>", "", 20, false, true), bold);
  EXPECT_GT(draw2d_->TextWidth("<b>Touchdown</b>", "", 20), bold);  // tags shown as written
  // Lines measure as the widest one; the line height grows with the size.
  EXPECT_EQ(draw2d_->TextWidth("Touchdown\nTD", "", 20), regular);
  EXPECT_GT(draw2d_->LineHeight("", 40), draw2d_->LineHeight("", 20));
  EXPECT_EQ(draw2d_->TextWidth("", "", 20), 0);
  EXPECT_EQ(draw2d_->TextWidth("Touchdown", "NoSuchFont", 20), regular);
}

TEST_F(Draw2DTest, MissingFontFileLogsAndDrawsNothing) {
  TextRenderer text;
  text.RegisterFont("DejaVuSans", "/nonexistent/font.ttf", "");
  LogCapture log;
  EXPECT_EQ(text.MeasureWidth("abc", "", 20), 0);
  EXPECT_EQ(text.Render("abc", "", 20, false).picture, nullptr);
  EXPECT_TRUE(log.Contains("cannot open font"));
}

TEST_F(Draw2DTest, RenderedRunsShareAPageAndAreKeptWhileUsed) {
  TextRenderer text;
  TextImage a = text.Render("score", "", 18, false);
  ASSERT_TRUE(a.picture);
  TextImage again = text.Render("score", "", 18, false);
  EXPECT_EQ(again.picture, a.picture);
  EXPECT_EQ(again.x, a.x);
  TextImage b = text.Render("score", "", 18, true);
  EXPECT_EQ(b.picture, a.picture);  // same page, its own place
  EXPECT_TRUE(b.x >= a.x + a.width || b.y >= a.y + a.height);
  EXPECT_EQ(text.cached_runs(), 2u);
  text.EndFrame(1);
  text.Render("score", "", 18, false);
  text.EndFrame(1);  // the bold run went a whole frame unused
  EXPECT_EQ(text.cached_runs(), 1u);
  text.EndFrame(1);
  EXPECT_EQ(text.cached_runs(), 0u);
}

TEST_F(Draw2DTest, FullPageMakesWayForANewOneAndHugeRunsStandAlone) {
  TextRenderer text;
  TextImage first = text.Render("0", "", 60, false);
  PictureRef page = first.picture;
  TextImage last;
  for (int i = 1; i < 2000 && (!last.picture || last.picture == page); ++i)
    last = text.Render(std::to_string(i) + " yards", "", 60, false);
  ASSERT_TRUE(last.picture);
  EXPECT_NE(last.picture, page);
  EXPECT_EQ(last.x, TextRenderer::kWhiteBlock + 1);  // right of the white block
  EXPECT_EQ(last.y, 0);
  // Runs of the old page are rendered again on the new one.
  EXPECT_EQ(text.Render("0", "", 60, false).picture, last.picture);
  TextImage huge = text.Render(std::string(200, 'W'), "", 60, false);
  ASSERT_TRUE(huge.picture);
  EXPECT_EQ(huge.picture->width, huge.width);
}

TEST_F(Draw2DTest, ManyLabelsDrawInFewBatches) {
  const int before = renderer_->stats().draw_calls;
  for (int i = 0; i < 50; ++i) {
    TextBlock label;
    label.text = std::to_string(i) + "\n<b>TD</b>";
    label.size = 10;
    label.rect = {static_cast<float>(i % 10) * 20, static_cast<float>(i / 10) * 40, 20, 40};
    draw2d_->DrawRect(label.rect, {0, 0, 1, 1});  // a backing plate joins the text batch
    draw2d_->DrawText(label);
  }
  Picture p = Finish();
  EXPECT_LE(renderer_->stats().draw_calls - before, 3);
  ExpectCanvas(p, 199, 199, {0, 0, 1, 1});  // plates are plain blue under the text
}

TEST_F(Draw2DTest, TextDrawnInItsInkPiecesLooksAsDrawnWhole) {
  TextBlock block;
  block.text = "Hi  .  TOUCHDOWN  ,  go";
  block.size = 16;
  block.rect = {3, 40, 196, 30};
  block.color = {0.9f, 0.8f, 0.1f, 0.85f};
  // Over stripes, so that a texel drawn where it should not be would show.
  auto backdrop = [&] {
    for (int i = 0; i < 20; ++i)
      draw2d_->DrawRect({static_cast<float>(i * 10), 0, 10, 200},
                        {i * 0.05f, 1 - i * 0.05f, 0.5f, 1});
  };
  renderer_->BeginFrame();
  backdrop();
  draw2d_->DrawText(block);
  const Picture pieces = Finish();
  EXPECT_GT(renderer_->stats().triangles, 20 * 2 + 2 * 3);  // the stripes, then 3+ pieces

  // The same run drawn as one picture, texel for pixel.
  bool found = false;
  LayOutText(draw2d_->text(), block, [&](const Rect2D& quad, const TextImage& run) {
    const auto pw = static_cast<float>(run.picture->width);
    const auto ph = static_cast<float>(run.picture->height);
    renderer_->BeginFrame();
    renderer_->BeginCamera(OrthoCamera());
    renderer_->EndCamera();
    draw2d_->Begin();
    backdrop();
    Image2D image;
    image.rect = quad;
    image.picture = run.picture;
    image.uv = {run.x / pw, 1 - (run.y + run.height) / ph, (run.x + run.width) / pw,
                1 - run.y / ph};
    image.color = block.color;
    draw2d_->DrawImage(image);
    found = true;
  });
  ASSERT_TRUE(found);
  const Picture whole = Finish();
  int off = 0;
  for (std::size_t i = 0; i < pieces.rgba.size(); ++i) off += pieces.rgba[i] != whole.rgba[i];
  EXPECT_EQ(off, 0);
}

// One-colour pictures; each is its own texture, so a batch holds one of them.
PictureRef Solid(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  auto p = std::make_shared<Picture>(1, 1);
  p->rgba = {r, g, b, 255};
  p->alpha = false;
  p->revision = 1;
  return p;
}

TEST_F(Draw2DTest, BatchesByPictureLookAsIfDrawnInOrder) {
  const PictureRef red = Solid(255, 0, 0), green = Solid(0, 255, 0);
  struct Quad {
    const PictureRef* picture;
    Rect2D rect;
  };
  struct Case {
    const char* name;
    std::vector<Quad> quads;
    int draws;
    Rect2D clip{0, 0, kSize, kSize};
  };
  const Case cases[] = {
      // Each quad covers part of the one before: merging the reds would hide the green.
      {"overlapping",
       {{&red, {0, 0, 100, 100}}, {&green, {50, 50, 100, 100}}, {&red, {75, 75, 100, 100}}},
       3},
      // Apart from each other the pictures go in one draw each, whatever the call order.
      {"apart",
       {{&red, {0, 0, 40, 40}},
        {&green, {50, 0, 40, 40}},
        {&red, {100, 0, 40, 40}},
        {&green, {150, 0, 40, 40}},
        {&red, {0, 100, 40, 40}}},
       2},
      // Touching edges share no pixel.
      {"touching",
       {{&red, {0, 0, 100, 100}}, {&green, {100, 0, 100, 100}}, {&red, {0, 100, 100, 100}}},
       2},
      // Pieces that meet between pixel centres share no pixel either.
      {"meeting between centres",
       {{&red, {0, 0, 100, 50.7f}}, {&green, {0, 50.7f, 100, 50}}, {&red, {0, 100.7f, 100, 50}}},
       2},
      // A centre on the shared edge may go to either piece, so the order stays.
      {"meeting on a centre",
       {{&red, {0, 0, 100, 50.5f}}, {&green, {0, 50.5f, 100, 50}}, {&red, {0, 100.5f, 100, 50}}},
       3},
      // A clip cuts whole pixels: both of the last two draw the row the clip ends in.
      {"clipped at a part pixel",
       {{&red, {0, 0, 100, 10}}, {&green, {0, 40.1f, 100, 30}}, {&red, {0, 20, 100, 20.6f}}},
       3,
       {0, 0, 200, 40.2f}},
      // The third quad may join the first batch but not jump over the green it covers.
      {"partly",
       {{&red, {0, 0, 50, 50}},
        {&green, {100, 100, 50, 50}},
        {&red, {120, 120, 60, 60}},
        {&red, {0, 150, 20, 20}}},
       3},
  };
  // One-colour pictures would draw as plain colour, which batches differently.
  draw2d_->SetShapedDrawing(false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    renderer_->BeginFrame();
    renderer_->BeginCamera(OrthoCamera());
    renderer_->EndCamera();
    draw2d_->Begin();
    draw2d_->PushClip(c.clip);
    for (const Quad& q : c.quads) {
      Image2D image;
      image.rect = q.rect;
      image.picture = *q.picture;
      draw2d_->DrawImage(image);
    }
    draw2d_->PopClip();
    Picture p = Finish();
    EXPECT_EQ(renderer_->stats().draw_calls, c.draws);
    // Every pixel shows the last quad over it, as drawing one by one would.
    int wrong = 0;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        Color want = Color::Black();
        const float cx = x + 0.5f, cy = y + 0.5f;
        // The clip lets whole pixels through.
        const bool shown = x >= std::floor(c.clip.x) && x < std::ceil(c.clip.x + c.clip.width) &&
                           y >= std::floor(c.clip.y) && y < std::ceil(c.clip.y + c.clip.height);
        // A pixel whose centre is on an edge may show either side.
        bool either = false;
        for (const Quad& q : c.quads) {
          const float x1 = q.rect.x + q.rect.width, y1 = q.rect.y + q.rect.height;
          if (cx >= q.rect.x && cx <= x1 && cy >= q.rect.y && cy <= y1)
            either = either || cx == q.rect.x || cx == x1 || cy == q.rect.y || cy == y1;
          if (shown && cx > q.rect.x && cx < x1 && cy > q.rect.y && cy < y1)
            want = *q.picture == red ? Color{1, 0, 0, 1} : Color{0, 1, 0, 1};
        }
        const Color got = Canvas(p, x, y);
        if (!either && (std::fabs(got.r - want.r) > 0.02f || std::fabs(got.g - want.g) > 0.02f))
          ++wrong;
      }
    EXPECT_EQ(wrong, 0);
  }
  draw2d_->SetShapedDrawing(true);
}

// A picture of `w` x `h` whose texel (x, y), row 0 at the top, is `texel(x, y)`.
template <class F>
PictureRef Painted(int w, int h, F texel) {
  auto p = std::make_shared<Picture>(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::array<std::uint8_t, 4> c = texel(x, y);
      std::copy(c.begin(), c.end(), p->Pixel(x, y));
    }
  p->revision = 1;
  return p;
}

TEST_F(Draw2DTest, ShapedPicturesDrawAsTheirTexturesDo) {
  using Texel = std::array<std::uint8_t, 4>;
  // A rounded panel: see-through corners, a two-texel rim, a white inside.
  const PictureRef panel = Painted(32, 32, [](int x, int y) {
    const int dx = std::max({3 - x, x - 28, 0}), dy = std::max({3 - y, y - 28, 0});
    if (dx * dx + dy * dy > 9) return Texel{0, 0, 0, 0};
    if (x < 2 || y < 2 || x > 29 || y > 29) return Texel{200, 200, 255, 255};
    return Texel{255, 255, 255, 255};
  });
  // A rounded panel without a rim: the inside is a cross, only the corners need the picture.
  const PictureRef rounded = Painted(64, 64, [](int x, int y) {
    const int dx = std::max({14 - x, x - 49, 0}), dy = std::max({14 - y, y - 49, 0});
    const int d = dx * dx + dy * dy;
    return Texel{255, 255, 255, static_cast<std::uint8_t>(d > 196 ? 0 : d > 150 ? 120 : 255)};
  });
  const PictureRef ramp = Painted(4, 64, [](int, int y) {
    return Texel{static_cast<std::uint8_t>(10 + 3 * y), static_cast<std::uint8_t>(20 + y),
                 static_cast<std::uint8_t>(230 - 2 * y), 255};
  });
  const PictureRef kinked = Painted(64, 2, [](int x, int) {
    const int v = x < 20 ? 40 + 5 * x : 140 - (x - 20);
    return Texel{static_cast<std::uint8_t>(v), 90, 90, 255};
  });
  const PictureRef solid = Painted(8, 8, [](int, int) { return Texel{250, 120, 10, 128}; });
  struct Case {
    const char* name;
    PictureRef picture;
    Rect2D rect;
    UvRect uv;
    Color tint;
  };
  const Case cases[] = {
      {"panel", panel, {7.3f, 11.6f, 181.5f, 97.2f}, {0, 0, 1, 1}, {0.2f, 0.4f, 0.9f, 0.8f}},
      {"panel turned over", panel, {0, 0, 200, 130}, {1, 1, 0, 0}, {1, 1, 1, 1}},
      {"rounded, wide and low",
       rounded,
       {2.5f, 20.2f, 190, 44},
       {0, 0, 1, 1},
       {0.1f, 0.3f, 0.6f, 0.9f}},
      {"rounded, narrow and tall", rounded, {60, 5, 70, 190.3f}, {0, 0, 1, 1}, {1, 1, 1, 1}},
      {"part of the panel", panel, {20, 30, 150, 150}, {0.02f, 0.1f, 0.9f, 0.6f}, {1, 1, 1, 1}},
      {"gradient down", ramp, {0, 120.5f, 200, 70}, {0, 0, 1, 1}, {1, 1, 1, 1}},
      {"gradient across, with a bend", kinked, {3, 3, 190, 120}, {0, 0, 1, 1}, {1, 1, 1, 0.7f}},
      {"one colour", solid, {40, 40, 120, 100}, {0, 0, 1, 1}, {1, 1, 1, 1}},
  };
  std::int64_t triangles = 0;  // of the last drawing
  auto draw = [&](const Case& c, bool shaped) {
    draw2d_->SetShapedDrawing(shaped);
    renderer_->BeginFrame();
    renderer_->BeginCamera(OrthoCamera({0.1f, 0.5f, 0.2f, 1}));
    renderer_->EndCamera();
    draw2d_->Begin();
    Image2D image;
    image.rect = c.rect;
    image.uv = c.uv;
    image.picture = c.picture;
    image.color = c.tint;
    draw2d_->DrawImage(image);
    Picture p = Finish();
    triangles = renderer_->stats().triangles;
    draw2d_->SetShapedDrawing(true);
    return p;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Picture shaped = draw(c, true);
    // Drawn in pieces or strips, not as the one quad of the straight drawing.
    EXPECT_GT(triangles, 2);
    const Picture straight = draw(c, false);
    // A gradient drawn from vertex colours may land a step or two of 255 off; pieces of one
    // colour land exactly.
    const int slack = ReadShape(*c.picture).gradient == PictureShape::Gradient::kNone ? 0 : 2;
    int off = 0, worst = 0;
    for (std::size_t i = 0; i < shaped.rgba.size(); ++i) {
      const int d = std::abs(shaped.rgba[i] - straight.rgba[i]);
      worst = std::max(worst, d);
      off += d > slack;
    }
    EXPECT_EQ(off, 0) << "worst difference " << worst;
  }
}

TEST_F(Draw2DTest, ANewStringUploadsOnlyItsPartOfThePage) {
  auto labels = [&](const std::vector<std::string>& texts) {
    renderer_->BeginFrame();
    renderer_->BeginCamera(OrthoCamera());
    renderer_->EndCamera();
    draw2d_->Begin();
    for (size_t i = 0; i < texts.size(); ++i) {
      TextBlock label;
      label.text = texts[i];
      label.size = 16;
      label.rect = {10, 10 + 30 * static_cast<float>(i), 180, 30};
      draw2d_->DrawText(label);
    }
    return Finish();
  };
  const TextureCache& textures = renderer_->textures();
  labels({"1st & 10", "NE 25"});
  std::uint64_t bytes = textures.uploaded_bytes();
  const Picture steady = labels({"1st & 10", "NE 25"});
  EXPECT_EQ(textures.uploaded_bytes(), bytes);  // nothing new, nothing sent

  const Picture grown = labels({"1st & 10", "NE 25", "3rd & 7"});
  const TextImage run = text_->Render("3rd & 7", "", 16, false);
  ASSERT_TRUE(text_->IsPage(run.picture));
  EXPECT_EQ(textures.uploaded_bytes() - bytes,
            static_cast<std::uint64_t>(run.width) * run.height * 4);

  // The page sent whole shows the same pixels.
  bytes = textures.uploaded_bytes();
  ++run.picture->revision;
  const Picture whole = labels({"1st & 10", "NE 25", "3rd & 7"});
  EXPECT_EQ(textures.uploaded_bytes() - bytes,
            static_cast<std::uint64_t>(run.picture->width) * run.picture->height * 4);
  EXPECT_EQ(grown.rgba, whole.rgba);
  // The labels that were there before look as they did (read-back rows go bottom-up, so the
  // canvas's top 70 rows are the last ones).
  const size_t top = static_cast<size_t>(kSize) * 70 * 4;
  EXPECT_TRUE(std::equal(steady.rgba.end() - top, steady.rgba.end(), grown.rgba.end() - top));
}

TEST(TextSplit, LinesAndBoldRuns) {
  auto lines = TextRenderer::Split("New England (10-2)\n<b>Patriots</b> win", true);
  ASSERT_EQ(lines.size(), 2u);
  ASSERT_EQ(lines[0].size(), 1u);
  EXPECT_EQ(lines[0][0].text, "New England (10-2)");
  ASSERT_EQ(lines[1].size(), 2u);
  EXPECT_EQ(lines[1][0].text, "Patriots");
  EXPECT_TRUE(lines[1][0].bold);
  EXPECT_EQ(lines[1][1].text, " win");
  EXPECT_FALSE(lines[1][1].bold);
  auto plain = TextRenderer::Split("<b>x</b>", false);
  ASSERT_EQ(plain.size(), 1u);
  EXPECT_EQ(plain[0][0].text, "<b>x</b>");
  auto open = TextRenderer::Split("<b>a\nb", true);  // bold carries over the break
  EXPECT_TRUE(open[1][0].bold);
  EXPECT_EQ(TextRenderer::Split("a\n\nb", true).size(), 3u);
}

// A picture that lets go of its pixels once uploaded draws from its texture from then on,
// blending as before; a picture that keeps them keeps them.
TEST_F(Draw2DTest, APictureThatDropsItsPixelsOnceUploadedDrawsTheSame) {
  auto frame = [&](const PictureRef& picture) {
    renderer_->BeginFrame();
    renderer_->BeginCamera(OrthoCamera());
    renderer_->EndCamera();
    Picture shown = OverBlue(picture, {20, 20, 100, 100});
    renderer_->EndFrame();
    return shown;
  };
  for (const bool drop : {true, false}) {
    SCOPED_TRACE(drop ? "dropping" : "keeping");
    // A red and green checkerboard, half see-through: it blends over the blue.
    auto picture = std::make_shared<Picture>(4, 4);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) {
        std::uint8_t* px = picture->Pixel(x, y);
        px[(x + y) % 2] = 255;
        px[3] = 128;
      }
    picture->drop_pixels_when_uploaded = drop;
    const Picture first = frame(picture);
    EXPECT_EQ(picture->rgba.empty(), drop);
    const Picture again = frame(picture);
    EXPECT_EQ(again.rgba, first.rgba);
    // Blue shows through where the picture lies.
    const Color c = Canvas(again, 45, 45);
    EXPECT_GT(c.b, 0.3f);
    EXPECT_GT(c.r + c.g, 0.3f);
  }
}

}  // namespace
}  // namespace engine::render
