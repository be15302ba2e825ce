#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Picture.h"
#include "engine/core/Ref.h"
#include "engine/core/Task.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/SceneCamera.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Text.h"

namespace kiln::Facepaint {

// The snapshot area of a screen: the part of "SharePanel" between its anchors, always from
// the left edge, in screen pixels from the bottom left.
struct SnapshotArea {
  int y0 = 0;
  int width = 0;
  int height = 0;
  bool empty() const { return width <= 0 || height <= 0; }
};
SnapshotArea SnapshotAreaFor(int screen_width, int screen_height, float anchor_min_y,
                             float anchor_max_x, float anchor_max_y);

// The face-paint scene's snapshot-and-share screen: capture takes the framed camera view
// into "screenshot.png" and a preview; share hands it to the share sheet; close goes back
// to the camera. The back key closes the preview or leaves the feature.
class NativeShareController : public engine::Component {
 public:
  std::string ScreenshotName = "screenshot.png";
  std::string screenShotPath;
  engine::Ref<engine::ui::CanvasGroup> shareScreenCG;
  engine::Ref<engine::ui::Button> clickButton;
  engine::Ref<engine::ui::Button> backButton;
  engine::Ref<engine::ui::CanvasGroup> shareScreenOrClose;
  engine::Ref<engine::GameObject> TopPanel;
  engine::Ref<engine::GameObject> BottomPanel;
  engine::Ref<engine::GameObject> SharePanel;
  engine::Ref<engine::GameObject> ScreenshotImage;
  engine::Ref<engine::GameObject> ShareOrClose;
  engine::PictureRef texture;

  void Awake() override;
  void Start() override;
  // The back key, once a frame: a key press lasts one frame, which may have no physics step.
  void Update() override;

  void ShareScreenshotWithText(const std::string& text);
  void Share();
  void Close();
  void Back();
  void Quit();
  engine::Task TakeSnapshot();
  void Share(const std::string& shareText, const std::string& imagePath, const std::string& url,
             const std::string& subject);

  static void Declare(engine::Declaration<NativeShareController>& d) {
    d.Field("ScreenshotName", &NativeShareController::ScreenshotName)
        .Field("shareScreenCG", &NativeShareController::shareScreenCG)
        .Field("clickButton", &NativeShareController::clickButton)
        .Field("backButton", &NativeShareController::backButton)
        .Field("shareScreenOrClose", &NativeShareController::shareScreenOrClose)
        .Field("TopPanel", &NativeShareController::TopPanel)
        .Field("BottomPanel", &NativeShareController::BottomPanel);
    d.Operation("ShareScreenshotWithText", &NativeShareController::ShareScreenshotWithText)
        .Operation("Share",
                   static_cast<void (NativeShareController::*)()>(&NativeShareController::Share))
        .Operation("Close", &NativeShareController::Close)
        .Operation("Back", &NativeShareController::Back)
        .Operation("Quit", &NativeShareController::Quit);
  }

 private:
  void ShowPreview();
  engine::Task WaitTime();
  // The camera view's bars and controls back, after share or close.
  void ShowCameraView();
  void ReleaseAndCollect();
};

// A score card drawn by its own camera into a picture to share. Nothing in the module
// calls it; layouts may.
class ShareCardScreen : public engine::Component {
 public:
  engine::Ref<engine::ui::Text> score;
  engine::Ref<engine::render::SceneCamera> shareCamera;
  std::vector<engine::ui::Sprite> shareImages;  // the high-score card, then the score card
  engine::Ref<engine::GameObject> sharePanel;
  engine::PictureRef shareTexture;

  void Share(const std::string& score_text);
  engine::PictureRef OnGetShareTexture() const { return shareTexture; }
  void SetPlayerHighScoreImage();
  void SetPlayerScoreImage();

  static void Declare(engine::Declaration<ShareCardScreen>& d) {
    d.Field("score", &ShareCardScreen::score)
        .Field("shareCamera", &ShareCardScreen::shareCamera)
        .Field("shareImages", &ShareCardScreen::shareImages)
        .Field("sharePanel", &ShareCardScreen::sharePanel);
    d.Operation("Share", &ShareCardScreen::Share)
        .Operation("SetPlayerHighScoreImage", &ShareCardScreen::SetPlayerHighScoreImage)
        .Operation("SetPlayerScoreImage", &ShareCardScreen::SetPlayerScoreImage);
  }

 private:
  void ShowCard(std::size_t index);
};

}  // namespace kiln::Facepaint
