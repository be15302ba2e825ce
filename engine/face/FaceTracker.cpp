#include "engine/face/FaceTracker.h"

#include <cmath>
#include <opencv2/calib3d.hpp>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/face/CanonicalFace.h"
#include "engine/face/PictureFit.h"
#include "engine/face/TrackingWorker.h"
#include "engine/render/Camera.h"
#include "engine/render/RendererComponent.h"
#include "engine/render/SceneCamera.h"

namespace engine::face {
namespace {

std::string& DefaultSourceSlot() {
  static std::string source;
  return source;
}

std::vector<FaceTracker*>& Live() {
  static std::vector<FaceTracker*> live;
  return live;
}

// A rotation matrix (rows) as a quaternion.
Quat FromMatrix(const float m[3][3]) {
  Quat q;
  const float trace = m[0][0] + m[1][1] + m[2][2];
  if (trace > 0) {
    const float s = std::sqrt(trace + 1.0f) * 2;
    q = {(m[2][1] - m[1][2]) / s, (m[0][2] - m[2][0]) / s, (m[1][0] - m[0][1]) / s, 0.25f * s};
  } else if (m[0][0] > m[1][1] && m[0][0] > m[2][2]) {
    const float s = std::sqrt(1.0f + m[0][0] - m[1][1] - m[2][2]) * 2;
    q = {0.25f * s, (m[0][1] + m[1][0]) / s, (m[0][2] + m[2][0]) / s, (m[2][1] - m[1][2]) / s};
  } else if (m[1][1] > m[2][2]) {
    const float s = std::sqrt(1.0f + m[1][1] - m[0][0] - m[2][2]) * 2;
    q = {(m[0][1] + m[1][0]) / s, 0.25f * s, (m[1][2] + m[2][1]) / s, (m[0][2] - m[2][0]) / s};
  } else {
    const float s = std::sqrt(1.0f + m[2][2] - m[0][0] - m[1][1]) * 2;
    q = {(m[0][2] + m[2][0]) / s, (m[1][2] + m[2][1]) / s, 0.25f * s, (m[1][0] - m[0][1]) / s};
  }
  return q.Normalized();
}

}  // namespace

FaceTracker::FaceTracker() = default;
FaceTracker::~FaceTracker() = default;

void FaceTracker::SetDefaultSource(const std::string& source) { DefaultSourceSlot() = source; }
const std::string& FaceTracker::DefaultSource() { return DefaultSourceSlot(); }

FaceTracker* FaceTracker::Active() { return Live().empty() ? nullptr : Live().front(); }

void FaceTracker::Awake() {
  if (const CanonicalFace* canonical = CanonicalFace::Installed()) {
    occluder_ = std::make_shared<render::Mesh>();
    occluder_->indices = canonical->triangles;
  }
}

void FaceTracker::OnEnable() {
  Live().push_back(this);
  frame_token_ = World::Current().onFrameStart.Add([this] { OnFrameStart(); });
  StartWorker();
}

void FaceTracker::OnDisable() {
  std::erase(Live(), this);
  if (frame_token_ != 0) World::Current().onFrameStart.Remove(frame_token_);
  frame_token_ = 0;
  StopWorker();
}

void FaceTracker::OnDestroy() { StopWorker(); }

void FaceTracker::StartWorker() {
  if (worker_ || camera_failed_) return;
  const std::string& spec = source.empty() ? DefaultSource() : source;
  if (spec.empty()) {
    // Told at the next frame's start, like every other failure, so that components made
    // with this one have subscribed by then.
    no_camera_ = true;
    return;
  }
  worker_ = std::make_unique<TrackingWorker>(spec, FaceModelFiles::Find());
}

void FaceTracker::StopWorker() { worker_.reset(); }

void FaceTracker::Fail(const std::string& reason) {
  StopWorker();
  if (camera_failed_) return;
  camera_failed_ = true;
  camera_error_ = reason;
  Log("face: " + reason);
  CameraFailed(reason);
}

void FaceTracker::OnFrameStart() {
  if (no_camera_) {
    no_camera_ = false;
    Fail("no camera is set (kiln run --camera DEVICE|FILE)");
    return;
  }
  if (!worker_) return;
  if (auto failure = worker_->failure()) {
    Fail(*failure);
    return;
  }
  const double now = World::Current().time().time;
  if (auto frame = worker_->Take()) {
    ++frames_received_;
    if (frame->picture) TakePicture(*frame->picture);
    picture_time_ = frame->time;
    if (frame->face.found) {
      // A face that is not shown yet must be seen in a row of pictures first: something
      // taken for a face for a moment (a pet, a pattern) never gets a mask.
      if (found_streak_ < seenFramesToShow) ++found_streak_;
      if (visible_ || found_streak_ >= seenFramesToShow) {
        face_ = std::move(frame->face);
        last_seen_ = now;
      }
    } else {
      found_streak_ = 0;
      if (now - last_seen_ > lostHoldSeconds) face_ = std::move(frame->face);
    }
  }
  const bool seen = face_.found && now - last_seen_ <= lostHoldSeconds;
  visible_ = seen;
  if (seen)
    Place();
  else
    world_landmarks_.clear();
  ShowFaceObjects(seen);
  worker_->Request(now, focal_per_height_);
}

void FaceTracker::TakePicture(Picture& frame) {
  // One picture for the whole run, its pixels swapped for each new one's: its texture is
  // made once and then only refilled, and the old pixels go back to the worker.
  if (!picture_ || picture_->width != frame.width || picture_->height != frame.height) {
    picture_ = std::make_shared<Picture>();
    picture_->width = frame.width;
    picture_->height = frame.height;
    picture_->name = frame.name;
    picture_->bottom_up = frame.bottom_up;
    picture_->alpha = frame.alpha;
    picture_->streamed = true;
  }
  picture_->rgba.swap(frame.rgba);
  ++picture_->revision;
  if (!frame.rgba.empty()) worker_->Recycle(std::move(frame.rgba));
}

void FaceTracker::ForEachFaceRenderer(const std::function<void(Component&)>& fn) {
  auto visit = [&](GameObject* go) {
    if (!go) return;
    for (auto* r : go->GetComponentsInChildren<render::RendererComponent>(true)) fn(*r);
  };
  for (const auto& o : faceObjects) visit(o.get());
  visit(headObject.get());
}

void FaceTracker::ShowFaceObjects(bool shown) {
  // Renderers are switched rather than objects, so what the module shows or hides on its
  // own stays its business.
  if (!shown && !hidden_by_us_) {
    hidden_renderers_.clear();
    ForEachFaceRenderer([&](Component& r) {
      if (!r.enabled()) return;
      r.SetEnabled(false);
      hidden_renderers_.emplace_back(&r);
    });
    hidden_by_us_ = true;
  } else if (shown && hidden_by_us_) {
    for (auto& r : hidden_renderers_) {
      if (Component* c = r.get()) c->SetEnabled(true);
    }
    hidden_renderers_.clear();
    hidden_by_us_ = false;
  }
}

void FaceTracker::Place() {
  render::SceneCamera* camera = render::SceneCamera::main();
  if (!camera || face_.landmarks.empty() || face_.image_height <= 0) {
    world_landmarks_.clear();
    return;
  }
  const render::CameraData data = camera->Data();
  const int tw = camera->pixelWidth(), th = camera->pixelHeight();
  const render::PixelRect view = render::ViewportPixels(data, tw, th);
  const PictureFit fit = PictureFit::Cover(face_.image_width, face_.image_height, view.width,
                                           view.height, frontCamera);
  // The scene camera's focal length in view pixels, and the same camera in picture pixels
  // for the worker's head pose.
  const float half_fov = data.field_of_view * 0.5f * 3.14159265f / 180.0f;
  const float focal_view = view.height * 0.5f / std::tan(half_fov);
  const float focal_picture = focal_view / fit.scale;
  focal_per_height_ = focal_picture / face_.image_height;

  const float units = worldUnitsPerCm;
  // The landmarks' own depth is relative and in picture pixels; it is placed so that the
  // face's mean depth is where the head pose puts the canonical face, which keeps the face
  // mesh and the head object at one distance.
  float mean_z = 0;
  for (const Vec3& p : face_.landmarks) mean_z += p.z;
  mean_z /= static_cast<float>(face_.landmarks.size());
  float distance = 50.0f * units;  // no pose yet: an arm's length
  const CanonicalFace* canonical = CanonicalFace::Installed();
  if (face_.pose_valid && canonical && canonical->positions.size() == face_.landmarks.size()) {
    cv::Matx33f r;
    cv::Rodrigues(
        cv::Vec3f(face_.rotation_vector.x, face_.rotation_vector.y, face_.rotation_vector.z), r);
    double sum = 0;
    for (const Vec3& c : canonical->positions) {
      // Depth of the canonical vertex in the camera (model axes: y down, z away).
      sum += r(2, 0) * c.x - r(2, 1) * c.y - r(2, 2) * c.z;
    }
    distance =
        (static_cast<float>(sum / canonical->positions.size()) + face_.translation.z) * units;
  } else if (face_.pose_valid) {
    distance = face_.translation.z * units;
  }
  world_landmarks_.resize(face_.landmarks.size());
  for (size_t i = 0; i < face_.landmarks.size(); ++i) {
    const Vec3& p = face_.landmarks[i];
    const Vec2 s = fit.PictureToView({p.x, p.y});
    // At the face's distance one picture pixel spans distance / focal scene units.
    const float d = distance + (p.z - mean_z) * distance / focal_picture;
    world_landmarks_[i] = render::ScreenToWorld(
        data, tw, th, {s.x + static_cast<float>(view.x), s.y + static_cast<float>(view.y), d});
  }
  if (occluder_ && occluder_->positions != world_landmarks_) {
    occluder_->positions = world_landmarks_;
    ++occluder_->revision;
  }

  GameObject* head = headObject.get();
  if (!head || !face_.pose_valid) return;
  // Head pose: OpenCV's camera axes (x right, y down, z forward, right-handed) to the
  // scene camera's (x right, y up, z forward); the head's own axes are the scene's
  // (y up, z out of the face, x to the face's right).
  cv::Matx33f r;
  const cv::Vec3f rv(face_.rotation_vector.x, face_.rotation_vector.y, face_.rotation_vector.z);
  cv::Rodrigues(rv, r);
  float m[3][3];
  const float row_sign[3] = {-1, 1, -1};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[i][j] = row_sign[i] * r(i, j);
  Vec3 local{face_.translation.x * units, -face_.translation.y * units,
             face_.translation.z * units};
  if (frontCamera) {
    // Mirrored view: reflect x on both sides, which keeps a proper rotation.
    local.x = -local.x;
    for (int i = 0; i < 3; ++i) {
      m[0][i] = -m[0][i];
      m[i][0] = -m[i][0];
    }
  }
  const Quat q = FromMatrix(m);
  head->transform().SetPosition(data.position + data.rotation * local);
  head->transform().SetRotation(data.rotation * q);
}

}  // namespace engine::face
