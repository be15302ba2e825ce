#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/ImageCodec.h"
#include "tests/support/TestOutput.h"

namespace engine::app {
namespace {

namespace fs = std::filesystem;

// Runs `kiln run --headless` with the arguments and gives the screenshot it took.
class RunnerPictureTest : public ::testing::Test {
 protected:
  PictureRef Run(const std::string& name, const std::string& args, bool shot = true) {
    fs::path dir = fs::path(kiln::test::TestOutputFolder(APP_TEST_OUTPUT)) / "runs";
    fs::create_directories(dir);
    fs::path png = dir / (name + ".png");
    fs::path settings = dir / (name + ".db");
    log_ = dir / (name + ".log");
    fs::remove(png);
    fs::remove(settings);
    std::string cmd = std::string("SDL_AUDIODRIVER=dummy ") + KILN_PROGRAM +
                      " run --headless --no-host --settings '" + settings.string() + "' " + args +
                      (shot ? " --screenshot '" + png.string() + "@1'" : " --seconds 2") + " > '" +
                      log_.string() + "' 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    if (!shot) return nullptr;
    std::ifstream in(png, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    render::DecodedImage d = render::DecodeImage(bytes);
    EXPECT_TRUE(d.picture) << "no screenshot " << png << ": " << d.error;
    return d.picture;
  }
  std::string Log() const {
    std::ifstream in(log_);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // Colour at (x, y) counted from the top-left, as the PNG stores it.
  static Color At(const Picture& p, int x, int y) {
    const std::uint8_t* px = p.Pixel(x, y);
    return {px[0] / 255.0f, px[1] / 255.0f, px[2] / 255.0f, 1};
  }
  static void Expect(const Picture& p, int x, int y, Color want, float tol = 0.03f) {
    Color got = At(p, x, y);
    EXPECT_NEAR(got.r, want.r, tol) << "at " << x << "," << y;
    EXPECT_NEAR(got.g, want.g, tol) << "at " << x << "," << y;
    EXPECT_NEAR(got.b, want.b, tol) << "at " << x << "," << y;
  }
  static bool Same(Color a, Color b, float tol = 0.03f) {
    return std::abs(a.r - b.r) < tol && std::abs(a.g - b.g) < tol && std::abs(a.b - b.b) < tol;
  }
  // Rows of column x (from the top) whose colour is `c`.
  static int RunLength(const Picture& p, int x, int y0, int y1, Color c) {
    int n = 0;
    for (int y = y0; y < y1; ++y) n += Same(At(p, x, y), c) ? 1 : 0;
    return n;
  }
  fs::path log_;
};

constexpr Color kBackground{0x1A / 255.0f, 0x1A / 255.0f, 0x1A / 255.0f, 1};
constexpr Color kCheckRed{230 / 255.0f, 60 / 255.0f, 40 / 255.0f, 1};
constexpr Color kCheckWhite{250 / 255.0f, 250 / 255.0f, 250 / 255.0f, 1};

// Demo layout (1280x720, an orthographic camera of 72 pixels per unit centred on the
// screen): see assets/scenes/demo.json.
TEST_F(RunnerPictureTest, DemoSceneShowsEveryElementKind) {
  PictureRef shot = Run("demo", "--scene-file demo.json");
  ASSERT_TRUE(shot);
  const Picture& p = *shot;
  ASSERT_EQ(p.width, 1280);
  ASSERT_EQ(p.height, 720);

  // Textured quad: both checker colours inside it (x 82..262, y 90..270).
  bool red = false, white = false;
  for (int x = 90; x < 180; x += 3) {
    red = red || Same(At(p, x, 150), kCheckRed);
    white = white || Same(At(p, x, 150), kCheckWhite);
  }
  EXPECT_TRUE(red && white);
  // Blended quad, half-transparent blue: over the background and over the checker.
  Color blue{0, 0, 1, 1};
  auto mix = [&](Color under) {
    return Color{(under.r + blue.r) / 2, (under.g + blue.g) / 2, (under.b + blue.b) / 2, 1};
  };
  Expect(p, 320, 180, mix(kBackground));
  Color over = At(p, 233, 191);  // the middle of a checker square
  EXPECT_TRUE(Same(over, mix(kCheckRed)) || Same(over, mix(kCheckWhite)));

  // Solid line, 0.5 units wide = 36 pixels, green, at y 90..126.
  EXPECT_NEAR(RunLength(p, 800, 60, 160, {0, 1, 0, 1}), 36, 1);
  // Dotted line, 0.3 units = 21.6 pixels; dashes of half a unit every unit along it.
  Color orange{1, 0.6f, 0, 1};
  EXPECT_NEAR(RunLength(p, 586, 220, 290, orange), 21.6, 1);
  EXPECT_TRUE(Same(At(p, 586, 252), orange));
  EXPECT_TRUE(Same(At(p, 622, 252), kBackground));  // the gap after the first dash

  // Half-filled image: x 40..340 at y 490..540, magenta on the left half only.
  Expect(p, 100, 515, {0xE6 / 255.0f, 0x33 / 255.0f, 0x9A / 255.0f, 1});
  Expect(p, 300, 515, {0x33 / 255.0f, 0x33 / 255.0f, 0x33 / 255.0f, 1});
  // A group at 40% opacity over the background.
  float faded = 0.4f + 0.6f * kBackground.r;
  Expect(p, 660, 500, {faded, faded, faded, 1});

  // One button in each state, each showing its sprite (y 570..630, left edge + 20).
  Color states[] = {{40, 120, 200, 1},
                    {90, 200, 250, 1},
                    {20, 50, 100, 1},
                    {240, 170, 40, 1},
                    {128, 128, 128, 1}};
  for (int i = 0; i < 5; ++i) {
    Color c = states[i];
    Expect(p, 40 + i * 170 + 20, 585, {c.r / 255, c.g / 255, c.b / 255, 1});
  }
  // The carousel shows panel 1 (green) and clips its neighbours.
  Expect(p, 1050, 560, {0x27 / 255.0f, 0xAE / 255.0f, 0x60 / 255.0f, 1});
  Expect(p, 1230, 600, kBackground);
  // Text: some light pixels in the text's box.
  int light = 0;
  for (int x = 40; x < 460; ++x) light += At(p, x, 406).r > 0.8f ? 1 : 0;
  EXPECT_GT(light, 20);
}

TEST_F(RunnerPictureTest, WarningSceneShowsPanelTextAndBackButton) {
  PictureRef shot = Run("warn", "--scene-id -2");
  ASSERT_TRUE(shot);
  const Picture& p = *shot;
  // The back button's blue circle in the top-left corner.
  Expect(p, 40, 72, {28 / 255.0f, 86 / 255.0f, 160 / 255.0f, 1});
  // The warning icon's yellow, centred above the text.
  Expect(p, 610, 270, {246 / 255.0f, 190 / 255.0f, 40 / 255.0f, 1});
  // "Loading..." in white around the middle.
  int white = 0;
  for (int y = 340; y < 380; ++y) {
    for (int x = 560; x < 720; ++x) white += At(p, x, y).r > 0.9f ? 1 : 0;
  }
  EXPECT_GT(white, 50);
}

TEST_F(RunnerPictureTest, TappingTheBackButtonCallsItsOperation) {
  Run("tap", "--scene-id -2 --tap 70,70@0.5", false);
  EXPECT_NE(Log().find("Button pressed: Canvas/BackButton"), std::string::npos) << Log();
  EXPECT_NE(Log().find("the module quit"), std::string::npos);
}

}  // namespace
}  // namespace engine::app
