// The same screens drawn through desktop OpenGL 3.3 and through OpenGL ES 3.0 match to
// within one step of 255 in every channel: the tracker during a drive, its pre-game screen
// and the face-paint scene on a face. Each context is a process of its own (this program
// again, with KILN_GL set), which draws the screens into a folder; the test compares them.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/Screen.h"
#include "engine/core/Picture.h"
#include "engine/render/FrameRenderer.h"
#include "engine/render/ImageCodec.h"
#include "tests/integration/gles/ParityScreens.h"

namespace kiln::test {
namespace {

namespace fs = std::filesystem;

engine::PictureRef ReadPng(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  return engine::render::DecodeImage(bytes).picture;
}

std::string ReadText(const fs::path& file) {
  std::ifstream in(file);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// How far apart two pictures of one size are: the largest difference of a channel, and
// how many pixels differ at all.
struct Difference {
  int largest = 0;
  long long pixels = 0;
  int x = 0, y = 0;  // where the largest one is
};
Difference Compare(const engine::Picture& a, const engine::Picture& b) {
  Difference d;
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      const std::uint8_t *p = a.Pixel(x, y), *q = b.Pixel(x, y);
      int most = 0;
      for (int c = 0; c < 4; ++c) most = std::max(most, std::abs(p[c] - q[c]));
      d.pixels += most > 0;
      if (most > d.largest) d = {most, d.pixels, x, y};
    }
  }
  return d;
}

class GlParityTest : public ::testing::Test {
 protected:
  GlParityTest() {
    char pattern[] = "/tmp/kiln_gl_parity_XXXXXX";
    if (mkdtemp(pattern)) dir_ = pattern;
  }
  ~GlParityTest() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Draws every screen through `api` in a process of its own; false when that failed.
  bool DrawAll(const std::string& api) {
    const fs::path out = dir_ / api;
    fs::create_directories(out);
    const std::string command = "KILN_GL=" + api + " KILN_PARITY_OUT=" + out.string() +
                                (api == "gles" ? " MESA_GLES_VERSION_OVERRIDE=3.0" : "") + " " +
                                fs::read_symlink("/proc/self/exe").string() + " --gtest_filter='" +
                                kDrawFilter + "' > " + (out / "run.log").string() + " 2>&1";
    const int status = std::system(command.c_str());
    const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    EXPECT_TRUE(ok) << api << ":\n" << ReadText(out / "run.log");
    return ok;
  }

  fs::path dir_;
};

TEST_F(GlParityTest, TrackerDrivePreGameAndFacePaintMatchOnBothContexts) {
  ASSERT_TRUE(DrawAll("desktop"));
  ASSERT_TRUE(DrawAll("gles"));
  // Each side really drew through its own API.
  EXPECT_EQ(ReadText(dir_ / "desktop" / kRendererFile).find("OpenGL ES"), std::string::npos);
  EXPECT_NE(ReadText(dir_ / "gles" / kRendererFile).find("OpenGL ES 3.0"), std::string::npos)
      << ReadText(dir_ / "gles" / kRendererFile);
  for (const char* screen : kScreens) {
    SCOPED_TRACE(screen);
    const std::string file = std::string(screen) + ".png";
    const engine::PictureRef desktop = ReadPng(dir_ / "desktop" / file);
    const engine::PictureRef gles = ReadPng(dir_ / "gles" / file);
    ASSERT_TRUE(desktop && gles);
    ASSERT_EQ(desktop->width, gles->width);
    ASSERT_EQ(desktop->height, gles->height);
    const Difference d = Compare(*desktop, *gles);
    EXPECT_LE(d.largest, 1) << d.pixels << " pixels differ, the most by " << d.largest << " at "
                            << d.x << "," << d.y;
    // The pictures for a person to look at, side by side.
    const fs::path keep = fs::path(GL_PARITY_OUTPUT);
    fs::create_directories(keep);
    fs::copy_file(dir_ / "desktop" / file, keep / (std::string(screen) + "_desktop.png"),
                  fs::copy_options::overwrite_existing);
    fs::copy_file(dir_ / "gles" / file, keep / (std::string(screen) + "_gles.png"),
                  fs::copy_options::overwrite_existing);
  }
}

// `kiln run` draws through the context its flag names, over what KILN_GL says; both flags
// at once are refused.
TEST(KilnRunGlFlags, TheFlagChoosesTheContext) {
  char pattern[] = "/tmp/kiln_gl_flags_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path dir = pattern;
  struct Case {
    const char* environment;
    const char* flags;
    bool runs;  // false: refused
    const char* said;
  };
  const Case cases[] = {{"", "--gles", true, "OpenGL ES"},
                        {"KILN_GL=gles", "--desktop-gl", true, "Core Profile"},
                        {"KILN_GL=desktop", "", true, "Core Profile"},
                        {"KILN_GL=gles", "", true, "OpenGL ES"},
                        {"", "--gles --desktop-gl", false, "--gles excludes --desktop-gl"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.environment) + " " + c.flags);
    const fs::path out = dir / "out.txt", shot = dir / "warning.png";
    fs::remove(shot);
    const std::string command = std::string("env -u KILN_GL SDL_AUDIODRIVER=dummy ") +
                                c.environment + " " + KILN_BIN +
                                " run --headless --no-host --scene-id -2 --seconds 1 --settings " +
                                (dir / "settings.sqlite").string() + " --screenshot " +
                                shot.string() + "@0.5 " + c.flags + " > " + out.string() + " 2>&1";
    const int status = std::system(command.c_str());
    const std::string output = ReadText(out);
    ASSERT_TRUE(WIFEXITED(status)) << output;
    EXPECT_EQ(WEXITSTATUS(status) == 0, c.runs) << output;
    EXPECT_NE(output.find(c.said), std::string::npos) << output;
    EXPECT_EQ(fs::exists(shot), c.runs);
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace kiln::test
