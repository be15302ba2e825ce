/*
 * Builds a display, renderer, text renderer and 2D drawing stack on a 200 by 200 off-screen
 * target, and gives tests helpers to place things, read the screen back and compare colours. The
 * stack lives in static members: it is made once before a suite's first test and torn down after
 * its last, while SetUp begins a frame before each test. A derived fixture with its own SetUp must
 * call this one first.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Picture.h"
#include "engine/render/Display.h"
#include "engine/render/Draw2D.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextRenderer.h"
#include "tests/support/TestOutput.h"

namespace engine::render {

// One off-screen GL context per test program; every test starts from a cleared screen.
class GlFixture : public ::testing::Test {
 public:
  static constexpr int kSize = 200;

  static void SetUpTestSuite() {
    // Set before Open, since SDL reads the driver name when its video side starts; the 1 overrides
    // a value already in the environment.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    SetStderrLogging(false);
    display_ = std::make_unique<Display>();
    DisplayOptions options;
    options.width = kSize;
    options.height = kSize;
    // A failed ASSERT returns from here at once, so renderer_ stays null and the check in SetUp
    // stops the tests.
    ASSERT_TRUE(display_->Open(options));
    renderer_ = std::make_unique<Renderer>(*display_);
    ASSERT_TRUE(renderer_->Init());
    text_ = std::make_unique<TextRenderer>();
    draw2d_ = std::make_unique<Draw2D>(*renderer_, *text_);
    ASSERT_TRUE(draw2d_->Init());
  }

  static void TearDownTestSuite() {
    // Reverse order of construction: draw2d_ was built on the renderer and text, and the renderer
    // on the display.
    draw2d_.reset();
    text_.reset();
    renderer_.reset();
    display_.reset();
  }

  void SetUp() override {
    ASSERT_TRUE(renderer_ && renderer_->ready());
    renderer_->BeginFrame();
  }

  // An orthographic camera at z = -10 looking along +z; 20 pixels per world unit.
  static CameraData OrthoCamera(Color clear = Color::Black()) {
    CameraData c;
    c.orthographic = true;
    // Half the view height: 10 units over 200 pixels, so the world origin lands on pixel (100,
    // 100) and x = 1 on column 120.
    c.orthographic_size = 5;
    c.position = {0, 0, -10};
    c.clear_color = clear;
    return c;
  }

  static MaterialData Material(const char* shader, Color color, PictureRef tex = nullptr) {
    MaterialData m;
    m.shader = shader;
    m.color = color;
    m.main_tex = std::move(tex);
    return m;
  }

  // A uniform scale of `size` at `position`.
  static Mat4 Placed(Vec3 position, float size) {
    return Mat4::TRS(position, {}, {size, size, size});
  }

  static Picture Screen() { return renderer_->ReadPixels({0, 0, kSize, kSize}); }

  // Colour at (x, y) with y counted from the bottom, as the read-back stores it.
  static Color At(const Picture& p, int x, int y) {
    const std::uint8_t* px = p.Pixel(x, y);
    return {px[0] / 255.0f, px[1] / 255.0f, px[2] / 255.0f, px[3] / 255.0f};
  }

  // Alpha is not compared. The default tolerance of 0.02 allows about 5 steps out of 255.
  static void ExpectColor(const Picture& p, int x, int y, Color want, float tolerance = 0.02f) {
    Color got = At(p, x, y);
    EXPECT_NEAR(got.r, want.r, tolerance) << "at " << x << "," << y;
    EXPECT_NEAR(got.g, want.g, tolerance) << "at " << x << "," << y;
    EXPECT_NEAR(got.b, want.b, tolerance) << "at " << x << "," << y;
  }

  static std::string OutputPath(const std::string& name) {
    return kiln::test::TestOutputFolder(RENDER_TEST_OUTPUT) + "/" + name;
  }

 protected:
  static inline std::unique_ptr<Display> display_;
  static inline std::unique_ptr<Renderer> renderer_;
  static inline std::unique_ptr<TextRenderer> text_;
  static inline std::unique_ptr<Draw2D> draw2d_;
};

}  // namespace engine::render
