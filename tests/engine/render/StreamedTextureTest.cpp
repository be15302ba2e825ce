#include <memory>
#include <set>

#include "engine/render/Mesh.h"
#include "tests/engine/render/GlFixture.h"

namespace engine::render {
namespace {

class StreamedTextureTest : public GlFixture {};

// A camera-like picture refilled every frame: its pixels show each time, its texture is one
// of the same two (filled in turn), never a new one, and each refill hands over the picture
// once.
TEST_F(StreamedTextureTest, ARefilledPictureShowsEachTimeInTheSameTwoTextures) {
  auto picture = std::make_shared<Picture>(64, 48);
  picture->streamed = true;
  picture->alpha = false;
  picture->bottom_up = true;
  const Color colours[] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1}, {0, 1, 1, 1}};
  std::set<unsigned> textures;
  const std::size_t entries = renderer_->textures().size();
  for (const Color& c : colours) {
    for (std::size_t i = 0; i < picture->rgba.size(); i += 4) {
      picture->rgba[i] = static_cast<std::uint8_t>(c.r * 255);
      picture->rgba[i + 1] = static_cast<std::uint8_t>(c.g * 255);
      picture->rgba[i + 2] = static_cast<std::uint8_t>(c.b * 255);
      picture->rgba[i + 3] = 255;
    }
    ++picture->revision;
    const std::uint64_t before = renderer_->textures().uploaded_bytes();
    renderer_->BeginFrame();
    renderer_->BeginCamera(OrthoCamera());
    renderer_->DrawMesh(Mesh::Quad(), Placed({0, 0, 0}, 20),
                        Material("Unlit/Texture", Color::White(), picture));
    renderer_->EndCamera();
    renderer_->EndFrame();
    ExpectColor(Screen(), kSize / 2, kSize / 2, c);
    EXPECT_EQ(renderer_->textures().uploaded_bytes() - before, picture->rgba.size());
    textures.insert(renderer_->textures().Get(picture));
  }
  EXPECT_EQ(textures.size(), 2u);
  EXPECT_EQ(renderer_->textures().size(), entries + 1);
}

}  // namespace
}  // namespace engine::render
