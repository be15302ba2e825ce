/*
 * Draws small scenes through the renderer and judges them by the pixels read back. A test opens a
 * camera, submits meshes or lines, ends the camera and then samples the screen or a render target.
 * The orthographic camera shows 20 pixels a world unit with the origin at pixel 100, and sampled y
 * grows upwards, so expected positions follow from world coordinates. Other tests watch the log,
 * the texture count and the revision numbers that make changed meshes and pictures reach the
 * screen.
 */
#include <gtest/gtest.h>

#include "GlFixture.h"
#include "engine/render/ImageCodec.h"
#include "engine/render/ObjLoader.h"
#include "engine/render/Renderer.h"

namespace engine::render {
namespace {

using RendererTest = GlFixture;

const Color kRed{1, 0, 0, 1};
const Color kGreen{0, 1, 0, 1};
const Color kBlue{0, 0, 1, 1};
const Color kWhite{1, 1, 1, 1};
const Color kBlack{0, 0, 0, 1};

// Two by two pixels, rows top first: red green / blue white.
PictureRef Quadrants() {
  auto p = std::make_shared<Picture>(2, 2);
  const std::uint8_t px[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  std::copy(px, px + 16, p->rgba.begin());
  p->alpha = false;
  p->revision = 1;
  return p;
}

// Lit pixels of one column (x fixed) or one row (y fixed), as runs of consecutive pixels.
std::vector<std::pair<int, int>> Runs(const Picture& p, int fixed, bool column) {
  std::vector<std::pair<int, int>> runs;
  const int n = column ? p.height : p.width;
  int start = -1;
  // The loop runs one step past the last pixel, where `lit` stays false, so a run that touches the
  // edge is closed too. Lit pixels 3, 4 and 5 give the pair {3, 3}: first pixel and length.
  for (int i = 0; i <= n; ++i) {
    bool lit = false;
    if (i < n) {
      const std::uint8_t* px = column ? p.Pixel(fixed, i) : p.Pixel(i, fixed);
      // Only the red channel counts, so white and red are lit while pure blue or green is dark.
      lit = px[0] > 127;
    }
    if (lit && start < 0) start = i;
    if (!lit && start >= 0) {
      runs.push_back({start, i - start});
      start = -1;
    }
  }
  return runs;
}

TEST_F(RendererTest, ColouredQuadCoversItsWorldRectangle) {
  renderer_->BeginCamera(OrthoCamera({0.2f, 0.2f, 0.2f, 1}));
  renderer_->DrawMesh(Mesh::Quad(), Placed({0, 0, 0}, 4), Material(kUnlitColor, kRed));
  renderer_->EndCamera();
  Picture p = Screen();
  ASSERT_EQ(p.width, kSize);
  // 4 units at 20 px a unit, centred: pixels 60..139.
  ExpectColor(p, 100, 100, kRed);
  ExpectColor(p, 61, 61, kRed);
  ExpectColor(p, 138, 138, kRed);
  ExpectColor(p, 58, 100, {0.2f, 0.2f, 0.2f, 1});
  ExpectColor(p, 100, 141, {0.2f, 0.2f, 0.2f, 1});
  EXPECT_EQ(renderer_->stats().draw_calls, 1);
}

TEST_F(RendererTest, TexturedMeshShowsThePictureUprightAndUnturned) {
  renderer_->BeginCamera(OrthoCamera());
  renderer_->DrawMesh(Mesh::Quad(), Placed({0, 0, 0}, 8),
                      Material(kUnlitTexture, kWhite, Quadrants()));
  renderer_->EndCamera();
  Picture p = Screen();
  // The quad spans pixels 20..179; the quadrant centres sit on texel centres.
  ExpectColor(p, 60, 140, kRed);     // top left
  ExpectColor(p, 140, 140, kGreen);  // top right
  ExpectColor(p, 60, 60, kBlue);     // bottom left
  ExpectColor(p, 140, 60, kWhite);   // bottom right
}

TEST_F(RendererTest, ColourTintsTheTexture) {
  renderer_->BeginCamera(OrthoCamera());
  renderer_->DrawMesh(Mesh::Quad(), Placed({0, 0, 0}, 8),
                      Material(kUnlitTexture, {1, 0.5f, 0, 1}, Quadrants()));
  renderer_->EndCamera();
  // This pixel lies in the white quadrant, so texture times tint gives the tint itself.
  ExpectColor(Screen(), 140, 60, {1, 0.5f, 0, 1});
}

TEST_F(RendererTest, BlendedMeshIsDrawnOverOpaqueOnesWhateverTheOrder) {
  renderer_->BeginCamera(OrthoCamera());
  // Submitted first and nearer, but blended: it must still land on top of the blue quad.
  renderer_->DrawMesh(Mesh::Quad(), Placed({0, 0, 0}, 4), Material(kUnlitColor, {1, 0, 0, 0.5f}));
  renderer_->DrawMesh(Mesh::Quad(), Placed({0, 0, 5}, 8), Material(kUnlitColor, kBlue));
  renderer_->EndCamera();
  Picture p = Screen();
  ExpectColor(p, 100, 100, {0.5f, 0, 0.5f, 1});
  // Pixel 30 is outside the small quad (60..139) but inside the large one (20..179), so the blue
  // is untouched here.
  ExpectColor(p, 30, 30, kBlue);
}

TEST_F(RendererTest, BlendedMeshesGoFromFarToNear) {
  renderer_->BeginCamera(OrthoCamera());
  // The nearer quad is submitted first on purpose. Drawn in that order, the blend would end as
  // 0.25 red and 0.5 blue, the mirror image of the expected colour.
  renderer_->DrawMesh(Mesh::Quad(), Placed({0, 0, 0}, 4),
                      Material(kUnlitTransparent, {1, 0, 0, 0.5f}));
  renderer_->DrawMesh(Mesh::Quad(), Placed({0, 0, 2}, 4),
                      Material(kUnlitTransparent, {0, 0, 1, 0.5f}));
  renderer_->EndCamera();
  // Blue (far) first, then red: 0.5 red + 0.25 blue.
  ExpectColor(Screen(), 100, 100, {0.5f, 0, 0.25f, 1});
}

TEST_F(RendererTest, AdditiveAddsToWhatIsThere) {
  renderer_->BeginCamera(OrthoCamera({0, 0, 0.5f, 1}));
  // The red has full alpha, so ordinary blending would cover the background. The 0.5 blue survives
  // only if the colours are summed.
  renderer_->DrawMesh(Mesh::Quad(), Placed({0, 0, 0}, 4),
                      Material(kParticlesAdditive, {1, 0, 0, 1}));
  renderer_->EndCamera();
  ExpectColor(Screen(), 100, 100, {1, 0, 0.5f, 1});
}

TEST_F(RendererTest, DepthHidesFartherOpaqueMeshes) {
  renderer_->BeginCamera(OrthoCamera());
  renderer_->DrawMesh(Mesh::Box(), Placed({0, 0, 0}, 4), Material(kUnlitColor, kGreen));
  renderer_->DrawMesh(Mesh::Quad(), Placed({0, 0, 3}, 8), Material(kUnlitColor, kRed));
  renderer_->EndCamera();
  Picture p = Screen();
  ExpectColor(p, 100, 100, kGreen);
  // Left of the box, which covers pixels 60..139, the farther quad still shows. Depth hides it
  // only where the box is in front.
  ExpectColor(p, 30, 100, kRed);
}

TEST_F(RendererTest, UnknownShaderDrawsAsUnlitColourWithOneLogLine) {
  // The capture spans both frames, so the count below proves that the message comes once for the
  // shader name, not once a frame.
  LogCapture log;
  for (int i = 0; i < 2; ++i) {
    renderer_->BeginCamera(OrthoCamera());
    renderer_->DrawMesh(Mesh::Disc(), Placed({0, 0, 0}, 4), Material("Legacy/Bumped", kGreen));
    renderer_->EndCamera();
  }
  ExpectColor(Screen(), 100, 100, kGreen);
  int lines = 0;
  for (const auto& l : log.lines()) lines += l.find("Legacy/Bumped") != std::string::npos;
  EXPECT_EQ(lines, 1);
}

TEST_F(RendererTest, MalformedMeshIsSkippedWithALogLine) {
  LogCapture log;
  auto mesh = Mesh::Quad();
  // No vertex has the number 99. The whole mesh must be dropped, which is why the centre keeps the
  // clear colour instead of showing the intact triangles.
  mesh->indices.push_back(99);
  renderer_->BeginCamera(OrthoCamera());
  renderer_->DrawMesh(mesh, Placed({0, 0, 0}, 4), Material(kUnlitColor, kRed));
  renderer_->EndCamera();
  ExpectColor(Screen(), 100, 100, kBlack);
  EXPECT_TRUE(log.Contains("malformed"));
}

TEST_F(RendererTest, ChangedMeshRevisionIsUploadedAgain) {
  auto mesh = Mesh::Quad();
  renderer_->BeginCamera(OrthoCamera());
  renderer_->DrawMesh(mesh, Placed({0, 0, 0}, 4), Material(kUnlitColor, kRed));
  renderer_->EndCamera();
  for (Vec3& v : mesh->positions) v.x += 0.5f;  // 2 world units, 40 px, at size 4
  // The mesh object stays the same, so the raised revision is what marks its positions as new.
  // Code that edits a mesh after it was drawn has to do this as well.
  ++mesh->revision;
  renderer_->BeginCamera(OrthoCamera());
  renderer_->DrawMesh(mesh, Placed({0, 0, 0}, 4), Material(kUnlitColor, kRed));
  renderer_->EndCamera();
  Picture p = Screen();
  // The quad moves from pixels 60..139 to 100..179: column 70 is uncovered and column 170 newly
  // covered.
  ExpectColor(p, 70, 100, kBlack);
  ExpectColor(p, 170, 100, kRed);
}

// One line width under one projection. The expected thickness is the width times the pixels a
// unit: 0.65 * 20 = 13 in the orthographic view, 0.6 * 10 = 6 in the perspective one.
struct WidthCase {
  const char* name;
  bool orthographic;
  float width;
  float expected_pixels;
};

TEST_F(RendererTest, PolylineHasItsWidthInWorldUnits) {
  // Perspective: 90 degrees at distance 10 shows 20 units over 200 px, 10 px a unit.
  const WidthCase cases[] = {{"ortho 1", true, 1.0f, 20},
                             {"ortho 0.65", true, 0.65f, 13},
                             {"perspective 2", false, 2.0f, 20},
                             {"perspective 0.6", false, 0.6f, 6}};
  for (const WidthCase& c : cases) {
    CameraData cam = OrthoCamera();
    cam.orthographic = c.orthographic;
    cam.field_of_view = 90;
    PolylineData line;
    // The middle point adds a joint without a bend, which must neither split nor thicken the line.
    line.points = {{-4, 0, 0}, {0, 0.0f, 0}, {4, 0, 0}};
    line.start_width = line.end_width = c.width;
    line.start_color = line.end_color = kRed;
    renderer_->BeginCamera(cam);
    renderer_->DrawPolyline(line);
    renderer_->EndCamera();
    Picture p = Screen();
    // Column 90 cuts the first segment just left of the joint at pixel 100. A single run means the
    // line has no gap across its width.
    auto runs = Runs(p, 90, true);
    ASSERT_EQ(runs.size(), 1u) << c.name;
    EXPECT_NEAR(runs[0].second, c.expected_pixels, 1.0) << c.name;
    EXPECT_NEAR(runs[0].first + runs[0].second / 2.0, 100, 1.0) << c.name;
  }
}

TEST_F(RendererTest, PolylineColourAndWidthGoFromStartToEnd) {
  PolylineData line;
  line.points = {{-4, 0, 0}, {4, 0, 0}};
  line.start_width = 0.5f;
  line.end_width = 1.5f;
  line.start_color = kRed;
  line.end_color = kBlue;
  renderer_->BeginCamera(OrthoCamera());
  renderer_->DrawPolyline(line);
  renderer_->EndCamera();
  Picture p = Screen();
  // x = -2 (pixel 60) is a quarter along: width 0.75 units = 15 px.
  auto runs = Runs(p, 60, true);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_NEAR(runs[0].second, 15, 1.0);
  ExpectColor(p, 60, 100, {0.75f, 0, 0.25f, 1}, 0.03f);
  // Three quarters along: 1.25 units = 25 px, mostly blue.
  Picture q = p;
  // `Runs` looks at red alone, and at this place red is only about a quarter. Copying blue, about
  // three quarters, over it lets the same helper measure the line.
  for (size_t i = 0; i < q.rgba.size(); i += 4) q.rgba[i] = q.rgba[i + 2];  // count blue
  auto blue = Runs(q, 140, true);
  ASSERT_EQ(blue.size(), 1u);
  EXPECT_NEAR(blue[0].second, 25, 1.0);
}

TEST_F(RendererTest, DottedLineDashesBySpacingAlongTheLine) {
  PolylineData line;
  // A bend halfway keeps the dash rhythm going round the corner by length.
  line.points = {{-4, 0, 0}, {0, 0, 0}, {0, 4, 0}};
  line.start_width = line.end_width = 0.5f;
  line.start_color = line.end_color = kWhite;
  line.material = Material(kDottedLine, kWhite);
  line.material.dash_period = 1.0f;  // 20 px
  line.material.dash_fill = 0.5f;    // 10 px on, 10 off
  renderer_->BeginCamera(OrthoCamera());
  renderer_->DrawPolyline(line);
  renderer_->EndCamera();
  Picture p = Screen();
  WritePng(OutputPath("dotted_line.png"), p);
  auto row = Runs(p, 100, false);
  // Along the horizontal leg (x pixels 20..100): dashes start every 20 px from the start.
  std::vector<std::pair<int, int>> leg;
  // The vertical leg is 10 pixels wide around x = 100, so it can show up in this row from about
  // pixel 95. The filter keeps it out of the count for the horizontal leg.
  for (auto r : row)
    if (r.first < 95) leg.push_back(r);
  // The leg is 4 units long and the period 1 unit, hence four dashes, at pixels 20, 40, 60 and 80.
  ASSERT_EQ(leg.size(), 4u);
  for (size_t i = 0; i < leg.size(); ++i) {
    EXPECT_NEAR(leg[i].first, 20 + 20 * static_cast<int>(i), 1) << i;
    EXPECT_NEAR(leg[i].second, 10, 1) << i;
  }
  auto column = Runs(p, 100, true);
  EXPECT_GE(column.size(), 4u);  // the vertical leg is dashed too
}

TEST_F(RendererTest, CameraDrawsIntoRenderTargetWhichTexturesOtherDraws) {
  auto target = std::make_shared<RenderTarget>(64, 32);
  CameraData into = OrthoCamera({0, 1, 0, 1});
  into.target = target;
  renderer_->BeginCamera(into);
  renderer_->DrawMesh(Mesh::Quad(), Placed({0, 0, 0}, 2), Material(kUnlitColor, kRed));
  renderer_->EndCamera();
  // Passing the target reads its own pixels, so this part is proven before the target is used as a
  // texture.
  Picture t = renderer_->ReadPixels({0, 0, 64, 32}, target);
  ASSERT_EQ(t.width, 64);
  ASSERT_EQ(t.height, 32);
  ExpectColor(t, 32, 16, kRed);
  ExpectColor(t, 2, 2, kGreen);

  renderer_->BeginCamera(OrthoCamera());
  renderer_->DrawMesh(Mesh::Quad(), Placed({0, 0, 0}, 8),
                      Material(kUnlitTexture, kWhite, target->texture()));
  renderer_->EndCamera();
  Picture p = Screen();
  // The target's whole picture is stretched over pixels 20..179. Its centre is red, and pixel (25,
  // 25) falls about 3% in from the corner, on the green clear colour.
  ExpectColor(p, 100, 100, kRed);
  ExpectColor(p, 25, 25, kGreen);
}

TEST_F(RendererTest, ViewportDrawsIntoPartOfTheScreen) {
  CameraData cam = OrthoCamera();
  cam.viewport = {0.5f, 0, 0.5f, 1};
  cam.clear_color = kBlue;
  // The full-screen camera goes first, since its clear would wipe out the blue half. The second
  // camera's clear must stay inside its viewport, pixels 100..199 across.
  renderer_->BeginCamera(OrthoCamera());
  renderer_->EndCamera();
  renderer_->BeginCamera(cam);
  renderer_->EndCamera();
  Picture p = Screen();
  ExpectColor(p, 50, 100, kBlack);
  ExpectColor(p, 150, 100, kBlue);
}

TEST_F(RendererTest, ReadBackRowsGoBottomUpAndRectanglesClip) {
  renderer_->BeginCamera(OrthoCamera());
  // Upper half red.
  renderer_->DrawMesh(Mesh::Quad(), Mat4::TRS({0, 2.5f, 0}, {}, {10, 5, 1}),
                      Material(kUnlitColor, kRed));
  renderer_->EndCamera();
  // The rectangle covers rows 90..109 and the red begins at row 100, so rows 0..9 of the result
  // are black and rows 10..19 red.
  Picture p = renderer_->ReadPixels({10, 90, 20, 20});
  EXPECT_TRUE(p.bottom_up);
  EXPECT_FALSE(p.alpha);
  ExpectColor(p, 5, 0, kBlack);  // row 0 is y = 90 on the screen
  ExpectColor(p, 5, 19, kRed);

  // Only 10 of the 50 pixels on each axis lie on the 200-pixel screen, and the picture shrinks to
  // that part instead of being padded.
  Picture clipped = renderer_->ReadPixels({190, 190, 50, 50});
  EXPECT_EQ(clipped.width, 10);
  EXPECT_EQ(clipped.height, 10);

  LogCapture log;
  EXPECT_TRUE(renderer_->ReadPixels({500, 500, 10, 10}).empty());
  EXPECT_TRUE(renderer_->ReadPixels({0, 0, -5, 10}).empty());
  EXPECT_TRUE(log.Contains("outside"));
}

TEST_F(RendererTest, TexturesOfDroppedPicturesGoAtTheEndOfTheFrame) {
  // Clears out textures whose pictures are already gone, so that the count taken next changes only
  // through this test's own picture.
  renderer_->EndFrame();
  const size_t before = renderer_->textures().size();
  {
    // The test's only lasting reference to the picture ends with this block. Its texture may go at
    // an `EndFrame` after that, neither while the picture is held nor at the moment it is dropped.
    auto picture = Quadrants();
    renderer_->BeginCamera(OrthoCamera());
    renderer_->DrawMesh(Mesh::Quad(), Placed({0, 0, 0}, 4),
                        Material(kUnlitTexture, kWhite, picture));
    renderer_->EndCamera();
    EXPECT_EQ(renderer_->textures().size(), before + 1);
    renderer_->EndFrame();
    EXPECT_EQ(renderer_->textures().size(), before + 1);  // still in use
  }
  EXPECT_EQ(renderer_->textures().size(), before + 1);  // kept until the safe point
  renderer_->EndFrame();
  EXPECT_EQ(renderer_->textures().size(), before);
}

TEST_F(RendererTest, ChangedPixelsAreUploadedAgain) {
  auto picture = Quadrants();
  auto draw = [&] {
    renderer_->BeginCamera(OrthoCamera());
    renderer_->DrawMesh(Mesh::Quad(), Placed({0, 0, 0}, 8),
                        Material(kUnlitTexture, kWhite, picture));
    renderer_->EndCamera();
  };
  draw();
  std::fill(picture->rgba.begin(), picture->rgba.end(), std::uint8_t{0});
  // Byte 1 of every four is green. The alpha bytes stay 0 after the fill, yet the quad must show
  // solid green because the picture is flagged as having no alpha.
  for (size_t i = 1; i < picture->rgba.size(); i += 4) picture->rgba[i] = 255;
  ++picture->revision;
  draw();
  // This spot was red in the first drawing, so green here can only come from the new pixels.
  ExpectColor(Screen(), 60, 140, kGreen);
}

TEST_F(RendererTest, CompressedTextureStillDraws) {
  auto picture = std::make_shared<Picture>(8, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      std::uint8_t* px = picture->Pixel(x, y);
      // The colour changes between rows 3 and 4, on the border of the 4 by 4 blocks that DXT works
      // in, so no block has to mix red and blue.
      px[0] = y < 4 ? 255 : 0;  // top half red, bottom half blue
      px[2] = y < 4 ? 0 : 255;
      px[3] = 255;
    }
  picture->alpha = false;
  picture->revision = 1;
  const bool compressed = renderer_->CompressTexture(picture, true);
  // Compression depends on the driver. The drawing below must look right in either case, with a
  // wider tolerance because DXT rounds colours.
  EXPECT_EQ(compressed, renderer_->textures().dxt_supported());
  renderer_->BeginCamera(OrthoCamera());
  renderer_->DrawMesh(Mesh::Quad(), Placed({0, 0, 0}, 8), Material(kUnlitTexture, kWhite, picture));
  renderer_->EndCamera();
  Picture p = Screen();
  ExpectColor(p, 100, 160, kRed, 0.05f);
  ExpectColor(p, 100, 40, kBlue, 0.05f);
  EXPECT_FALSE(renderer_->CompressTexture(std::make_shared<Picture>()));
}

TEST_F(RendererTest, ObjMeshDrawsLikeTheBuiltInQuad) {
  const char* obj =
      "v -0.5 -0.5 0\nv 0.5 -0.5 0\nv 0.5 0.5 0\nv -0.5 0.5 0\n"
      "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nf 1/1 2/2 3/3 4/4\n";
  // The text has no normals, and its texture coordinates put (0, 0) at the lower left corner. Red
  // at the top left below shows that the loader keeps that direction.
  ObjResult r = ParseObj(obj);
  ASSERT_TRUE(r.mesh) << r.error;
  renderer_->BeginCamera(OrthoCamera());
  renderer_->DrawMesh(r.mesh, Placed({0, 0, 0}, 8), Material(kUnlitTexture, kWhite, Quadrants()));
  renderer_->EndCamera();
  Picture p = Screen();
  ExpectColor(p, 60, 140, kRed);
  ExpectColor(p, 140, 60, kWhite);
}

}  // namespace
}  // namespace engine::render
