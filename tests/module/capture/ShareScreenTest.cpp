/*
 * Drives NativeShareController through capture, preview, sharing and closing in an off-screen
 * world of 1080 by 1920. The fixture builds a small canvas by hand, hands its groups, panels and
 * buttons to the controller and runs one frame before a test begins. Capture() then asks for a
 * screenshot and steps until the controller holds a texture, which marks the preview as ready;
 * Share, Close or the back key end that state. The tests read the result from outside: the PNG on
 * disk, the alpha and active flags of the controls, the clipboard and the events the host bridge
 * reports.
 */
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "engine/core/Input.h"
#include "engine/host_bridge/HostBridge.h"
#include "engine/media/Clipboard.h"
#include "engine/media/ShareSheet.h"
#include "engine/render/ImageCodec.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "host/DesktopBridge.h"
#include "module/capture/NativeShareController.h"
#include "tests/module/capture/CaptureTestSupport.h"

namespace kiln::Facepaint {
namespace {

// The three fractions are the lower y, right x and upper y anchors. On 1920 rows 0.1 gives y0 =
// 192, and 0.9 - 0.1 leaves 0.8 * 1920 = 1536 rows. A band without height (0.5 to 0.5) or without
// width (right anchor 0) counts as empty.
TEST(SnapshotArea, IsTheSharePanelsAnchoredBandFromTheLeftEdge) {
  SnapshotArea a = SnapshotAreaFor(1080, 1920, 0.1f, 1, 0.9f);
  EXPECT_EQ(a.y0, 192);
  EXPECT_EQ(a.width, 1080);
  EXPECT_EQ(a.height, 1536);
  EXPECT_TRUE(SnapshotAreaFor(1080, 1920, 0.5f, 1, 0.5f).empty());
  EXPECT_TRUE(SnapshotAreaFor(1080, 1920, 0.1f, 0, 0.9f).empty());
}

class ShareScreenTest : public test::CaptureTest {
 protected:
  void SetUp() override {
    Open(1080, 1920);
    // Blue above, red in the bottom tenth the snapshot leaves out.
    camera->backgroundColor = {0, 0, 1, 1};
    // The red strip covers the lowest 192 rows. Over plain blue a picture cut from the wrong rows
    // would look just like a right one.
    auto* strip = world.CreateGameObject("Strip")->AddComponent<engine::render::SceneCamera>();
    strip->rect = {0, 0, 1, 0.1f};
    strip->depth = 1;
    strip->backgroundColor = {1, 0, 0, 1};

    engine::GameObject* canvas = world.CreateGameObject("Canvas");
    canvas->AddComponent<engine::ui::RectTransform>();
    canvas->AddComponent<engine::ui::Canvas>();
    auto* panel = world.CreateGameObject("SharePanel", &canvas->transform())
                      ->AddComponent<engine::ui::RectTransform>();
    // These anchors are the source of the 192 and 1536 that the tests expect. The panel and
    // ScreenshotImage are not assigned to controller fields below, unlike the bars and buttons, so
    // keep their names and place under the canvas.
    panel->anchorMin = {0, 0.1f};
    panel->anchorMax = {1, 0.9f};
    auto* shot = world.CreateGameObject("ScreenshotImage", &canvas->transform());
    shot->AddComponent<engine::ui::RectTransform>();
    shot->AddComponent<engine::ui::RawImage>();
    auto* bar = world.CreateGameObject("ShareOrClose", &canvas->transform());
    bar->AddComponent<engine::ui::RectTransform>();
    bar_ = bar->AddComponent<engine::ui::CanvasGroup>();
    // Both groups start invisible, so an alpha of 1 after a capture must come from the controller.
    bar_->alpha = 0;
    auto* screen = world.CreateGameObject("ShareScreen", &canvas->transform());
    screen->AddComponent<engine::ui::RectTransform>();
    screen_ = screen->AddComponent<engine::ui::CanvasGroup>();
    screen_->alpha = 0;
    top_ = world.CreateGameObject("TopPanel", &canvas->transform());
    bottom_ = world.CreateGameObject("BottomPanel", &canvas->transform());
    click_ =
        world.CreateGameObject("Click", &canvas->transform())->AddComponent<engine::ui::Button>();
    back_ =
        world.CreateGameObject("Back", &canvas->transform())->AddComponent<engine::ui::Button>();

    controller_ = world.CreateGameObject("Share")->AddComponent<NativeShareController>();
    controller_->shareScreenCG = screen_;
    controller_->shareScreenOrClose = bar_;
    controller_->clickButton = click_;
    controller_->backButton = back_;
    controller_->TopPanel = top_;
    controller_->BottomPanel = bottom_;
    // Runs only after every field above is set, so that whatever the controller does in its first
    // frame finds its controls.
    Step();
  }
  void TearDown() override {
    // The share test attaches a bridge that lives on its own stack. Clearing the pointer here,
    // even when a test stopped at a failed assertion, keeps the base teardown and later tests from
    // going through it.
    engine::host::AttachBridge(nullptr);
    test::CaptureTest::TearDown();
  }
  // Capture, then the frames the fade and the snapshot take.
  void Capture() {
    controller_->ShareScreenshotWithText("unused");
    // The picture arrives some frames after the request, so this polls for it, for at most 60
    // frames or one second of virtual time. A failed ASSERT leaves only this helper, not the
    // calling test.
    ASSERT_TRUE(StepUntil([&] { return controller_->texture != nullptr; }, 60));
    Step();
  }

  NativeShareController* controller_ = nullptr;
  engine::ui::CanvasGroup* bar_ = nullptr;
  engine::ui::CanvasGroup* screen_ = nullptr;
  engine::GameObject* top_ = nullptr;
  engine::GameObject* bottom_ = nullptr;
  engine::ui::Button* click_ = nullptr;
  engine::ui::Button* back_ = nullptr;
};

TEST_F(ShareScreenTest, CaptureWritesTheFramedAreaAndShowsThePreview) {
  Capture();
  EXPECT_EQ(controller_->screenShotPath, (dir_.path / "data" / "screenshot.png").string());
  std::ifstream in(controller_->screenShotPath, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  auto png = engine::render::DecodeImage(bytes);
  ASSERT_TRUE(png.picture);
  EXPECT_EQ(png.picture->width, 1080);
  EXPECT_EQ(png.picture->height, 1536);
  // Read from y = 192 up: none of the red bottom tenth.
  const std::uint8_t* low = png.picture->Pixel(540, 1535);
  // Row 1535 is the last of the picture and the one just above the strip, so a crop placed even
  // one row too low would turn it red. The limits of 30 and 220 leave room for small colour
  // differences.
  EXPECT_LT(low[0], 30);
  EXPECT_GT(low[2], 220);
  // The preview state: bars hidden, controls off, the share bar shown and interactive.
  EXPECT_FLOAT_EQ(screen_->alpha, 1);
  EXPECT_FLOAT_EQ(bar_->alpha, 1);
  EXPECT_TRUE(bar_->interactable);
  EXPECT_FALSE(top_->activeSelf());
  EXPECT_FALSE(click_->interactable);
  EXPECT_FALSE(back_->gameObject()->activeSelf());
  auto* raw = world.Find("ScreenshotImage")->GetComponent<engine::ui::RawImage>();
  // The preview has to show the same picture object that the controller holds, not an equal copy.
  EXPECT_EQ(raw->texture.picture, controller_->texture);
}

TEST_F(ShareScreenTest, ShareHandsThePictureToTheHostAndLeavesTheEmptyTextOnTheClipboard) {
  std::vector<nlohmann::json> events;
  kiln::host::DesktopBridge bridge("Analytics", "Dispatcher", "finish",
                                   [&](const nlohmann::json& j) { events.push_back(j); });
  // The outbox lies in the test's temporary folder, and the bridge and ShareSheet are given the
  // same class name.
  bridge.SetShareSheet("Share", (dir_.path / "outbox").string());
  engine::media::ShareSheet::SetHostClass("Share");
  engine::host::AttachBridge(&bridge);
  // Other text goes in first, so that finding the clipboard empty afterwards proves that sharing
  // wrote to it.
  engine::media::Clipboard::SetText("something else");
  Capture();
  controller_->Share();
  EXPECT_EQ(engine::media::Clipboard::GetText(), "");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["intent"], "share");
  EXPECT_EQ(events[0]["target"], "");
  // Reads the file named in the event rather than screenShotPath, so the check covers what the
  // host was handed.
  std::ifstream in(events[0]["file"].get<std::string>(), std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  auto png = engine::render::DecodeImage(bytes);
  ASSERT_TRUE(png.picture);
  EXPECT_EQ(png.picture->height, 1536);
  // The texture is gone as soon as Share returns, while the controls are given ten frames to come
  // back.
  EXPECT_EQ(controller_->texture, nullptr);
  Step(10);
  EXPECT_FLOAT_EQ(bar_->alpha, 0);
  EXPECT_TRUE(top_->activeSelf());
  EXPECT_TRUE(click_->interactable);
}

// No capture comes first, so there is no file to share. The log capture has to exist before the
// call to catch its message.
TEST_F(ShareScreenTest, ShareWithoutASnapshotFileShowsNothingAndLogs) {
  engine::LogCapture log;
  controller_->Share();
  EXPECT_TRUE(log.Contains("Error sharing .Try again later"));
  EXPECT_EQ(controller_->texture, nullptr);
  EXPECT_FALSE(std::filesystem::exists(controller_->screenShotPath));
}

TEST_F(ShareScreenTest, BackClosesAVisiblePreviewAndOtherwiseLeavesTheFeature) {
  Capture();
  world.input().Press(engine::Key::kBack);
  // The key stays down for two frames, yet the scene may not change: one press closes the preview
  // and must not also leave the feature. It is released before the second press so that this
  // counts as a new one.
  Step(2);
  world.input().Release(engine::Key::kBack);
  EXPECT_FLOAT_EQ(bar_->alpha, 0) << "the preview closed";
  EXPECT_TRUE(top_->activeSelf());
  EXPECT_NE(world.activeSceneIndex(), 0);
  world.input().Press(engine::Key::kBack);
  Step(2);
  EXPECT_EQ(world.activeSceneIndex(), 0) << "back in the camera view leaves for the launch scene";
}

TEST_F(ShareScreenTest, ASecondCaptureReplacesTheFirstSnapshot) {
  Capture();
  auto first = std::filesystem::last_write_time(controller_->screenShotPath);
  controller_->Close();
  controller_->ShareScreenshotWithText("");
  // Checked before any frame runs. If the old file were still there, the wait below would end at
  // once on it and prove nothing about the second capture.
  EXPECT_FALSE(std::filesystem::exists(controller_->screenShotPath)) << "deleted at once";
  ASSERT_TRUE(StepUntil([&] { return std::filesystem::exists(controller_->screenShotPath); }, 60));
  // Equal times are accepted because two writes close together can get the same stamp from a
  // coarse file clock.
  EXPECT_GE(std::filesystem::last_write_time(controller_->screenShotPath), first);
}

}  // namespace
}  // namespace kiln::Facepaint
