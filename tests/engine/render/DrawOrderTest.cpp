// How the renderer orders, batches and keeps its draws: opaque near to far so hidden pixels
// are rejected before shading, which textures blend, small meshes of one material in one
// draw call, and the static layer that stands in for drawing what never moves.

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <functional>

#include "GlFixture.h"
#include "engine/render/FrameSignature.h"
#include "engine/render/Renderer.h"

namespace engine::render {
namespace {

const Color kRed{1, 0, 0, 1};
const Color kBlue{0, 0, 1, 1};
const Color kWhite{1, 1, 1, 1};

// A picture of one colour with an alpha channel; `alpha` for every pixel but the last,
// which gets `last_alpha`.
PictureRef Flat(std::uint8_t alpha, std::uint8_t last_alpha) {
  auto p = std::make_shared<Picture>(4, 4);
  for (int i = 0; i < 16; ++i) {
    p->rgba[i * 4 + 0] = 200;
    p->rgba[i * 4 + 1] = 200;
    p->rgba[i * 4 + 2] = 40;
    p->rgba[i * 4 + 3] = i == 15 ? last_alpha : alpha;
  }
  p->alpha = true;
  p->revision = 1;
  return p;
}

// A soft round dot: the marker kind of picture, alpha falling to 0 at the rim.
PictureRef Dot() {
  auto p = std::make_shared<Picture>(16, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const float dx = static_cast<float>(x) - 7.5f, dy = static_cast<float>(y) - 7.5f;
      const float r = std::sqrt(dx * dx + dy * dy) / 8;
      std::uint8_t* px = p->Pixel(x, y);
      px[0] = 255;
      px[1] = static_cast<std::uint8_t>(40 + 12 * x);
      px[2] = static_cast<std::uint8_t>(20 + 10 * y);
      px[3] = static_cast<std::uint8_t>(r >= 1 ? 0 : 255 * (1 - r));
    }
  p->revision = 1;
  return p;
}

class DrawOrderTest : public GlFixture {
 protected:
  // A row of overlapping translucent markers of one material at growing distance.
  static void DrawMarkers(const PictureRef& dot, bool own_order) {
    renderer_->BeginCamera(OrthoCamera({0.1f, 0.3f, 0.1f, 1}));
    renderer_->DrawMesh(Mesh::Quad(), Placed({0, 0, 8}, 9),
                        Material(kUnlitColor, {0.2f, 0.5f, 0.2f, 1}));
    for (int i = 0; i < 12; ++i) {
      const float x = -4 + 0.7f * static_cast<float>(i), y = (i % 3 - 1) * 0.6f;
      // Separate draws: each its own sorting order, in the far-to-near order a batch keeps.
      renderer_->DrawMesh(Mesh::Quad(), Placed({x, y, 6.0f - 0.4f * static_cast<float>(i)}, 1.6f),
                          Material(kUnlitTexture, kWhite, dot), own_order ? i : 0);
    }
    renderer_->EndCamera();
  }

  // A field-like scene: a static textured ground and a static opaque board, a moving opaque
  // box standing on the ground, a moving translucent quad over both.
  struct Scene {
    // Kept from frame to frame as a mesh filter keeps its mesh.
    MeshRef quad = Mesh::Quad(), box = Mesh::Box();
    PictureRef ground = Flat(255, 255);
    Vec3 camera{0, 0, -10};
    Color board{0.3f, 0.3f, 0.8f, 1};
    bool board_shown = true;
    bool use_static = true;
    // A moving quad between the board and the ground, partly hidden by the board.
    bool behind_board = false;
    // Signed as a frame, so that the renderer knows where each item can draw.
    FrameSignature* signature = nullptr;
    bool depth_read_later = true;

    void Draw() const {
      // Signed, the frame is described first, then signed, then drawn from its list.
      DrawList list;
      if (signature) {
        signature->Begin(kSize, kSize);
        renderer_->Hold(&list);
      }
      CameraData c = OrthoCamera({0.05f, 0.05f, 0.1f, 1});
      c.position = camera;
      renderer_->BeginCamera(c, depth_read_later);
      renderer_->SetStaticDraws(use_static);
      renderer_->DrawMesh(quad, Placed({0, 0, 6}, 9), Material(kUnlitTexture, kWhite, ground));
      if (board_shown)
        renderer_->DrawMesh(quad, Placed({2, 2, 4}, 3), Material(kUnlitColor, board));
      renderer_->SetStaticDraws(false);
      renderer_->DrawMesh(box, Placed({-1, 0, 2}, 2.5f), Material(kUnlitColor, kRed));
      renderer_->DrawMesh(quad, Placed({1, 1, 1}, 4), Material(kUnlitColor, {0, 1, 1, 0.4f}));
      if (behind_board)
        renderer_->DrawMesh(quad, Placed({3, 3, 5}, 2), Material(kUnlitColor, kWhite));
      renderer_->EndCamera();
      if (signature) {
        renderer_->Hold(nullptr);
        signature->Sign(list, *text_);
        for (const DrawCommand& command : list.commands()) renderer_->Apply(command);
      }
    }
    // The frame drawn once more, every item drawn directly.
    Picture Direct() const {
      Scene direct = *this;
      direct.use_static = false;
      renderer_->BeginFrame();
      direct.Draw();
      return Screen();
    }
  };

  // Draws the scene as a new frame; the picture it left and whether the layer was reused.
  static Picture Frame(const Scene& scene, int* reuses = nullptr, int* builds = nullptr) {
    renderer_->BeginFrame();
    scene.Draw();
    if (reuses) *reuses = renderer_->stats().layer_reuses;
    if (builds) *builds = renderer_->stats().layer_builds;
    return Screen();
  }
};

// The screen's depth and stencil, as stored; empty where GL cannot read them back (OpenGL ES
// without NV_read_depth_stencil).
std::vector<std::uint32_t> DepthNow() {
  if (!epoxy_is_desktop_gl() && !epoxy_has_gl_extension("GL_NV_read_depth_stencil")) return {};
  std::vector<std::uint32_t> d(GlFixture::kSize * GlFixture::kSize);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, GlFixture::kSize, GlFixture::kSize, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8,
               d.data());
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  return d;
}

// Samples that passed the depth test while `draw` ran; OpenGL ES counts none (its queries
// only say whether any passed), and gives -1.
long long SamplesPassed(const std::function<void()>& draw) {
  if (!epoxy_is_desktop_gl()) {
    draw();
    return -1;
  }
  GLuint query = 0;
  glGenQueries(1, &query);
  glBeginQuery(GL_SAMPLES_PASSED, query);
  draw();
  glEndQuery(GL_SAMPLES_PASSED);
  GLuint samples = 0;
  glGetQueryObjectuiv(query, GL_QUERY_RESULT, &samples);
  glDeleteQueries(1, &query);
  return samples;
}

bool SamePixels(const Picture& a, const Picture& b, int* differing = nullptr) {
  if (a.width != b.width || a.height != b.height) return false;
  int n = 0;
  for (size_t i = 0; i < a.rgba.size(); ++i) n += a.rgba[i] != b.rgba[i];
  if (differing) *differing = n;
  return n == 0;
}

TEST_F(DrawOrderTest, OpaqueNearFirstSoHiddenPixelsAreNotShaded) {
  // Submitted far first; drawn near first, the far quad's hidden pixels fail the depth test.
  const long long samples = SamplesPassed([] {
    renderer_->BeginCamera(OrthoCamera());
    renderer_->DrawMesh(Mesh::Quad(), Placed({0, 0, 5}, 8), Material(kUnlitColor, kBlue));
    renderer_->DrawMesh(Mesh::Quad(), Placed({0, 0, 0}, 4), Material(kUnlitColor, kRed));
    renderer_->EndCamera();
  });
  // The big quad's pixels, each shaded once.
  if (samples >= 0) {
    EXPECT_EQ(samples, 160 * 160);
  }
  Picture p = Screen();
  ExpectColor(p, 100, 100, kRed);
  ExpectColor(p, 30, 30, kBlue);
}

TEST_F(DrawOrderTest, DepthOnlyGoesBeforeTheOpaqueItHides) {
  renderer_->BeginCamera(OrthoCamera({0, 0, 0, 1}));
  renderer_->DrawMesh(Mesh::Quad(), Placed({0, 0, 5}, 8), Material(kUnlitColor, kBlue));
  // In front of the blue quad's right part, but its centre is farther from the camera.
  renderer_->DrawMesh(Mesh::Quad(), Placed({12, 0, 1}, 30), Material(kDepthOnly, kWhite));
  renderer_->EndCamera();
  Picture p = Screen();
  ExpectColor(p, 100, 100, {0, 0, 0, 1});  // the hole shows the clear colour
  ExpectColor(p, 30, 30, kBlue);
}

TEST_F(DrawOrderTest, TextureBlendsOnlyWhenAPixelIsTranslucent) {
  // A near textured quad, then (by sorting order) a far blended red one over the same
  // pixels: an opaque quad wrote depth and hides it, a blending one does not.
  struct Case {
    const char* what;
    PictureRef tex;
    bool hides;
  };
  Case cases[] = {{"alpha channel all 255", Flat(255, 255), true},
                  {"one pixel at 254", Flat(255, 254), false},
                  {"no alpha channel",
                   [] {
                     auto p = Flat(0, 0);
                     p->alpha = false;
                     return p;
                   }(),
                   true}};
  for (const Case& c : cases) {
    renderer_->BeginFrame();
    renderer_->BeginCamera(OrthoCamera());
    renderer_->DrawMesh(Mesh::Quad(), Placed({0, 0, 0}, 8), Material(kUnlitTexture, kWhite, c.tex));
    renderer_->DrawMesh(Mesh::Quad(), Placed({0, 0, 3}, 4), Material(kUnlitTransparent, kRed), 1);
    renderer_->EndCamera();
    const Color got = At(Screen(), 100, 100);
    EXPECT_EQ(got.b > 0.1f, c.hides) << c.what;
  }
}

TEST_F(DrawOrderTest, MarkersOfOneMaterialAreOneDrawCallWithTheSamePixels) {
  const PictureRef dot = Dot();
  DrawMarkers(dot, true);
  const int separate_calls = renderer_->stats().draw_calls;
  const Picture separate = Screen();
  renderer_->BeginFrame();
  DrawMarkers(dot, false);
  EXPECT_EQ(renderer_->stats().draw_calls, 2);  // the ground and one batch
  EXPECT_EQ(separate_calls, 13);
  int differing = 0;
  EXPECT_TRUE(SamePixels(separate, Screen(), &differing)) << differing << " bytes differ";
}

TEST_F(DrawOrderTest, StaticLayerIsBuiltOnceStillThenReusedWithTheSamePixels) {
  Scene scene;
  int reuses = 0, builds = 0;
  Frame(scene, &reuses, &builds);  // first sight: drawn directly
  EXPECT_EQ(builds + reuses, 0);
  Frame(scene, &reuses, &builds);  // held still for a frame: built
  EXPECT_EQ(builds, 1);
  const Picture kept = Frame(scene, &reuses, &builds);
  EXPECT_EQ(reuses, 1);
  EXPECT_EQ(builds, 0);
  // Put back, the layer costs no draw: the box and the translucent quad only.
  renderer_->BeginFrame();
  scene.Draw();
  EXPECT_EQ(renderer_->stats().draw_calls, 2);
  // Its depth comes back exactly, so later draws meet it as they would the drawn items.
  const std::vector<std::uint32_t> kept_depth = DepthNow();
  int differing = 0;
  EXPECT_TRUE(SamePixels(kept, scene.Direct(), &differing)) << differing << " bytes differ";
  if (!kept_depth.empty()) {
    EXPECT_TRUE(kept_depth == DepthNow());
  }
  ExpectColor(kept, 100, 100, kRed);
}

TEST_F(DrawOrderTest, StaticLayerFollowsCameraAndItemChanges) {
  // Each change is seen on the frame it happens, then the layer is made anew and kept.
  struct Case {
    const char* what;
    std::function<void(Scene&)> change;
  };
  const Case cases[] = {
      {"camera moved",
       [](Scene& s) {
         s.camera = {0.5f, -0.25f, -10};
       }},
      {"static item recoloured",
       [](Scene& s) {
         s.board = {0.9f, 0.6f, 0.1f, 1};
       }},
      {"static item switched off", [](Scene& s) { s.board_shown = false; }},
      {"static picture changed",
       [](Scene& s) {
         s.ground->rgba[0] = 10;
         ++s.ground->revision;
       }},
  };
  for (const Case& c : cases) {
    Scene scene;
    for (int i = 0; i < 3; ++i) Frame(scene);
    c.change(scene);
    int reuses = 0, builds = 0;
    const Picture changed = Frame(scene, &reuses, &builds);
    EXPECT_EQ(reuses, 0) << c.what;
    int differing = 0;
    EXPECT_TRUE(SamePixels(changed, scene.Direct(), &differing)) << c.what << ": " << differing;
    Frame(scene, &reuses, &builds);
    EXPECT_EQ(builds, 1) << c.what;
    const Picture kept = Frame(scene, &reuses, &builds);
    EXPECT_EQ(reuses, 1) << c.what;
    EXPECT_TRUE(SamePixels(kept, scene.Direct(), &differing)) << c.what << ": " << differing;
  }
}

TEST_F(DrawOrderTest, StaticLayerIsRemadeForANewScreenSize) {
  Scene scene;
  for (int i = 0; i < 3; ++i) Frame(scene);
  display_->Resize(160, 120);
  auto frame = [&](int* reuses, int* builds) {
    renderer_->BeginFrame();
    scene.Draw();
    *reuses = renderer_->stats().layer_reuses;
    *builds = renderer_->stats().layer_builds;
    return renderer_->ReadPixels({0, 0, 160, 120});
  };
  int reuses = 0, builds = 0;
  frame(&reuses, &builds);
  EXPECT_EQ(reuses, 0);
  frame(&reuses, &builds);
  EXPECT_EQ(builds, 1);
  const Picture kept = frame(&reuses, &builds);
  EXPECT_EQ(reuses, 1);
  Scene direct = scene;
  direct.use_static = false;
  renderer_->BeginFrame();
  direct.Draw();
  int differing = 0;
  EXPECT_TRUE(SamePixels(kept, renderer_->ReadPixels({0, 0, 160, 120}), &differing)) << differing;
  display_->Resize(kSize, kSize);
}

TEST_F(DrawOrderTest, StaticLayerDepthComesBackUnderWhatMovesAndWholeForALaterCamera) {
  // With no later camera reading the depth, the layer's depth is copied only where the
  // moving items can draw; the frame looks the same.
  FrameSignature signature;
  Scene scene;
  scene.behind_board = true;
  scene.signature = &signature;
  scene.depth_read_later = false;
  // The screen's depth as another frame may have left it.
  auto scramble_depth = [] {
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClearDepthf(0);
    glClear(GL_DEPTH_BUFFER_BIT);
    glClearDepthf(1);
  };
  int reuses = 0;
  for (int i = 0; i < 2; ++i) Frame(scene);
  scramble_depth();
  const Picture kept = Frame(scene, &reuses);
  EXPECT_EQ(reuses, 1);
  const std::vector<std::uint32_t> partial_depth = DepthNow();
  const Picture direct = scene.Direct();
  const std::vector<std::uint32_t> direct_depth = DepthNow();
  int differing = 0;
  EXPECT_TRUE(SamePixels(kept, direct, &differing)) << differing << " bytes differ";
  // The board (static, nearer) still hides the moving quad behind it.
  ExpectColor(kept, 165, 165, scene.board);
  ExpectColor(kept, 175, 175, kWhite);
  EXPECT_FALSE(partial_depth == direct_depth) << "the whole depth was copied";
  // A later camera that keeps the depth sees all of it.
  scene.depth_read_later = true;
  scramble_depth();
  Frame(scene, &reuses);
  EXPECT_EQ(reuses, 1);
  EXPECT_TRUE(DepthNow() == direct_depth);
}

}  // namespace
}  // namespace engine::render
