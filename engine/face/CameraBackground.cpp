#include "engine/face/CameraBackground.h"

#include <cmath>
#include <vector>

#include "engine/face/PictureFit.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"

namespace engine::face {

CameraBackground::CameraBackground() { sortingOrder = -1000; }

void CameraBackground::Draw(render::Renderer& renderer, const render::CameraData& camera) {
  FaceTracker* tracker = faceTracker ? faceTracker.get() : FaceTracker::Active();
  if (!tracker || !tracker->cameraPicture()) return;
  const PictureRef& picture = tracker->cameraPicture();
  const int tw = camera.target ? camera.target->width() : renderer.display().width();
  const int th = camera.target ? camera.target->height() : renderer.display().height();
  const render::PixelRect view = render::ViewportPixels(camera, tw, th);
  if (view.width <= 0 || view.height <= 0) return;
  const PictureFit fit = PictureFit::Cover(picture->width, picture->height, view.width, view.height,
                                           tracker->IsFrontCamera());
  float u0, v0, u1, v1;
  fit.VisibleUv(picture->width, picture->height, &u0, &v0, &u1, &v1);

  // A quad filling the view at `farFraction` between the clip planes, in the camera's
  // frame.
  const float d = camera.near_clip + (camera.far_clip - camera.near_clip) * farFraction;
  const float aspect = static_cast<float>(view.width) / view.height;
  float hh, hw;
  if (camera.orthographic) {
    hh = camera.orthographic_size;
  } else {
    hh = d * std::tan(camera.field_of_view * 0.5f * 3.14159265f / 180.0f);
  }
  hw = hh * aspect;
  if (!quad_) {
    quad_ = std::make_shared<render::Mesh>();
    quad_->indices = {0, 1, 2, 0, 2, 3};
  }
  // Pictures are sampled with v up from the bottom row: the top of the view is 1 - v0.
  std::vector<Vec3> positions{{-hw, -hh, d}, {hw, -hh, d}, {hw, hh, d}, {-hw, hh, d}};
  std::vector<Vec2> uvs{{u0, 1 - v1}, {u1, 1 - v1}, {u1, 1 - v0}, {u0, 1 - v0}};
  // The quad stays as it is while the view and the picture's fit do, so an unchanged frame
  // is not drawn again.
  if (positions != quad_->positions || uvs != quad_->uvs) {
    quad_->positions = std::move(positions);
    quad_->uvs = std::move(uvs);
    ++quad_->revision;
  }
  const Mat4 model = Mat4::TRS(camera.position, camera.rotation, {1, 1, 1});
  render::MaterialData m;
  m.shader = render::kUnlitTexture;
  m.main_tex = picture;
  renderer.DrawMesh(quad_, model, m, sortingOrder);

  // The head in the picture hides what is behind it.
  if (tracker->faceVisible() && tracker->occluder() && !tracker->occluder()->positions.empty()) {
    render::MaterialData depth;
    depth.shader = render::kDepthOnly;
    renderer.DrawMesh(tracker->occluder(), Mat4::Identity(), depth, sortingOrder + 1);
  }
}

}  // namespace engine::face
