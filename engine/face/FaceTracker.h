#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Notification.h"
#include "engine/core/Picture.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"
#include "engine/face/TrackedFace.h"
#include "engine/render/Mesh.h"

namespace engine::face {

class TrackingWorker;

// The face-tracking kit as a scene sees it. It owns the camera and a tracking thread; at
// the start of every frame it takes the newest tracked picture and places the face
// objects on the face in it:
//   - faceObjects: the rendered face objects; the first one carries a FaceMesh and a
//     MeshRenderer whose material's "_MainTex" is the flat mask drawn on the face.
//   - headObject: the 3D object anchored to the head; it takes the head's pose (its first
//     child holds the model).
// A face is shown once it has been found in `seenFramesToShow` camera pictures in a row. A
// face that is lost keeps its last placement for `lostHoldSeconds`, then the renderers
// of the face objects and the head object are switched off until a face is found again,
// when the ones it switched off come back. Objects the module shows or hides itself stay
// as the module left them.
class FaceTracker : public Component {
 public:
  std::vector<Ref<GameObject>> faceObjects;
  Ref<GameObject> headObject;
  bool frontCamera = true;  // the picture is shown mirrored, as a selfie camera's
  float lostHoldSeconds = 0.5f;
  // Pictures in a row a face must be found in before it is shown.
  int seenFramesToShow = 5;
  // Scene units per centimetre of the real face, for the head's distance from the camera.
  float worldUnitsPerCm = 0.1f;
  // Camera device (/dev/video0, "0") or a video or picture file; empty takes the run's
  // source (SetDefaultSource).
  std::string source;

  // Called once, at the start of a frame, with a readable reason when the camera cannot be
  // opened.
  Notification<const std::string&> CameraFailed;

  FaceTracker();
  ~FaceTracker() override;

  bool IsFrontCamera() const { return frontCamera; }
  // True once the camera could not be opened (or stopped giving pictures for good).
  bool HasCameraFailed() const { return camera_failed_; }
  const std::string& cameraError() const { return camera_error_; }

  // The newest camera picture, as captured (not mirrored; rows bottom-up, ready for
  // drawing); null before the first one. The same picture all along, whose pixels and
  // revision change with every new camera picture (a new one only if the size changes).
  const PictureRef& cameraPicture() const { return picture_; }
  // The run's time that picture stands for (a recording stamps the frame with it).
  double cameraPictureTime() const { return picture_time_; }
  // The face in that picture; `found` is false while there is none to show.
  const TrackedFace& face() const { return face_; }
  // Tracked pictures taken from the worker so far.
  long long framesReceived() const { return frames_received_; }
  // Whether the face objects are placed on a face this frame.
  bool faceVisible() const { return visible_; }
  // The landmarks in the scene, as the main camera sees them over the camera background,
  // placed at the start of this frame; empty while no face is shown.
  const std::vector<Vec3>& worldLandmarks() const { return world_landmarks_; }
  // The canonical face's triangles at those points, for hiding what is behind the head.
  const render::MeshRef& occluder() const { return occluder_; }

  // The first live tracker, or null.
  static FaceTracker* Active();

  // The camera every tracker without its own `source` uses: set by the runner from
  // `kiln run --camera`.
  static void SetDefaultSource(const std::string& source);
  static const std::string& DefaultSource();

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  static void Declare(Declaration<FaceTracker>& d) {
    d.Field("faceObjects", &FaceTracker::faceObjects)
        .Field("headObject", &FaceTracker::headObject)
        .Field("frontCamera", &FaceTracker::frontCamera)
        .Field("lostHoldSeconds", &FaceTracker::lostHoldSeconds)
        .Field("seenFramesToShow", &FaceTracker::seenFramesToShow)
        .Field("worldUnitsPerCm", &FaceTracker::worldUnitsPerCm)
        .Field("source", &FaceTracker::source);
  }

 private:
  void StartWorker();
  void StopWorker();
  void OnFrameStart();
  void Fail(const std::string& reason);
  void ShowFaceObjects(bool shown);
  void Place();
  void TakePicture(Picture& frame);
  void ForEachFaceRenderer(const std::function<void(Component&)>& fn);

  std::unique_ptr<TrackingWorker> worker_;
  int frame_token_ = 0;
  PictureRef picture_;
  double picture_time_ = 0;
  TrackedFace face_;
  bool visible_ = false;
  bool hidden_by_us_ = false;
  std::vector<Ref<Component>> hidden_renderers_;
  std::vector<Vec3> world_landmarks_;
  render::MeshRef occluder_;
  float focal_per_height_ = 0;
  double last_seen_ = -1e9;
  int found_streak_ = 0;
  long long frames_received_ = 0;
  bool camera_failed_ = false;
  bool no_camera_ = false;
  std::string camera_error_;
};

}  // namespace engine::face
