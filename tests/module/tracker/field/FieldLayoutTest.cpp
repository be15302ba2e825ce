// The field layout as shipped: its objects and references, and the field drawn off-screen
// at 1920x1080 with a drive chart (run, pass, incomplete pass), a curved pass in flight,
// and a touchdown run with its effect. The pictures are left next to the test binary.

#include <cstdlib>
#include <memory>

#include "FieldTestSupport.h"
#include "engine/core/Picture.h"
#include "engine/core/Resources.h"
#include "engine/render/FrameRenderer.h"
#include "engine/render/RenderTypes.h"
#include "engine/render/RendererComponent.h"
#include "engine/render/SceneCamera.h"
#include "module/launch/DisplayTypes.h"
#include "module/tracker/field/HexToColor.h"
#include "module/tracker/field/TouchDown.h"
#include "tests/support/TestOutput.h"

namespace kiln::test {
namespace {

constexpr float kYard = 1.65f;
constexpr const char* kAway = "D22B3A";  // the away team has the ball, toward +x
constexpr const char* kHome = "123A73";

class FieldLayoutTest : public FieldTest {
 protected:
  void SetUp() override {
    engine::render::RegisterRenderTypes();
    RegisterDisplayTypes();
    world.LoadSceneFile(engine::Resources::ScenesRoot() / "field.json");
    play_line = world.Find("PlayLineRoot")->GetComponent<PlayLine>();
    root = &play_line->transform();
    down_line = world.FindWithTag("DownLine")->GetComponent<YardLine>();
    scrimmage_line = world.FindWithTag("ScrimmageLine")->GetComponent<YardLine>();
    Run(1);
  }

  void Show(const engine::Ref<engine::GameObject>& point, float x) {
    point->transform().localPosition = {x, -2, 0};
    point->SetActive(true);
  }

  // The copy of the run end point that marks a spot on the drive chart.
  void DropMarker(const engine::Ref<engine::GameObject>& at) {
    engine::GameObject* marker = world.Instantiate(play_line->PlayPointC.get());
    if (auto* r = marker->GetComponentInChildren<engine::render::RendererComponent>(true)) {
      r->material()->SetColor("_Color", HexToColor("FFFFFF"));
    }
    marker->name = "Marker";
    marker->tag = "Marker";
    marker->transform().SetParent(root);
    marker->transform().SetPosition(at->transform().position());
    marker->transform().localScale = {1, 1, 1};
    marker->SetActive(true);
  }

  // A play from field x `spot` as the classification sets it up.
  void StartPlay(float spot, int to_go) {
    play_line->ResetLines();
    Run(1);
    Show(play_line->PlayPointA, spot);
    play_line->PlayPointA->GetComponentInChildren<PointA>()->SetColor(kAway);
    down_line->transform().localPosition.x = spot + kYard * static_cast<float>(to_go);
    down_line->AnimateDownLine();
    scrimmage_line->transform().localPosition.x = spot;
    scrimmage_line->AnimateScrimmageLine();
  }

  void Run(float spot, float gain) {
    StartPlay(spot, 10);
    Show(play_line->PlayPointC, spot + gain * kYard);
    DropMarker(play_line->PlayPointA);
    play_line->DrawStraightLine(kAway, false);
  }

  void Pass(float spot, float gain) {
    StartPlay(spot, 10);
    Show(play_line->PlayPointB, spot + gain * kYard);
    play_line->DrawCurvedLine(kAway, true);
    DropMarker(play_line->PlayPointA);
  }

  void Incomplete(float spot) {
    StartPlay(spot, 10);
    Show(play_line->PlayPointB, spot + 20);
    play_line->DrawCurvedDottedLine(kAway, false);
  }

  using FieldTest::Run;
};

TEST_F(FieldLayoutTest, LayoutHoldsEveryPieceThePlaysReach) {
  for (auto* ref :
       {&play_line->PlayPointA, &play_line->PlayPointB, &play_line->PlayPointC,
        &play_line->lastPlayPointB, &play_line->TouchDownLeft, &play_line->TouchDownRight}) {
    EXPECT_TRUE(ref->get() != nullptr);
  }
  EXPECT_NE(play_line->PlayPointA->GetComponentInChildren<PointA>(true), nullptr);
  EXPECT_NE(play_line->LineMaterial, nullptr);
  EXPECT_EQ(play_line->DottedLineMaterial->shader, "Kiln/DottedLine");
  EXPECT_LT(play_line->TouchDownLeft->transform().position().x, -82.5f);
  EXPECT_GT(play_line->TouchDownRight->transform().position().x, 82.5f);
  EXPECT_NE(play_line->TouchDownLeft->GetComponent<TouchDown>(), nullptr);
  for (YardLine* line : {down_line, scrimmage_line}) {
    EXPECT_NE(line->LineObject.get(), nullptr);
    EXPECT_FLOAT_EQ(line->LineObject->transform().localScale.z, 0);
  }
  EXPECT_NE(down_line->PlayDownData.get(), nullptr);
  // The turf runs end line to end line: ten yards beyond each goal line.
  auto* turf = world.Find("Field/Turf");
  ASSERT_NE(turf, nullptr);
  EXPECT_FLOAT_EQ(turf->transform().lossyScale().x * 5, 82.5f + 10 * kYard);
  for (const char* name : {"Field/HomeTeamLogo", "Field/AwayTeamLogo",
                           "Field/SidelineAdvertisement", "CameraRig/Main Camera"}) {
    EXPECT_NE(world.Find(name), nullptr) << name;
  }
  // The permanent children of the play-line root survive a full clear.
  play_line->DeleteAllLines();
  Run(1);
  EXPECT_NE(world.FindAnyByPath("PlayLineRoot/PlayPoints/PlayPointC"), nullptr);
}

engine::PictureRef Badge(engine::Color fill) {
  const int s = 128;
  auto p = std::make_shared<engine::Picture>(s, s);
  for (int y = 0; y < s; ++y) {
    for (int x = 0; x < s; ++x) {
      float d = std::hypot(x + 0.5f - s / 2.0f, y + 0.5f - s / 2.0f);
      engine::Color c = d < 44 ? fill : d < 56 ? engine::Color::White() : engine::Color::Clear();
      if (d > 28 && d < 36 && std::abs(x - s / 2) < 30) c = engine::Color::White();
      std::uint8_t* px = &p->rgba[static_cast<size_t>(y * s + x) * 4];
      px[0] = static_cast<std::uint8_t>(c.r * 255);
      px[1] = static_cast<std::uint8_t>(c.g * 255);
      px[2] = static_cast<std::uint8_t>(c.b * 255);
      px[3] = static_cast<std::uint8_t>(c.a * 255);
    }
  }
  return p;
}

class FieldPictureTest : public FieldLayoutTest {
 protected:
  static void SetUpTestSuite() {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    frame_ = std::make_unique<engine::render::FrameRenderer>();
    const auto options = engine::render::DisplayOptions::Offscreen(1920, 1080);
    if (!frame_->Open(options)) frame_.reset();
  }
  static void TearDownTestSuite() { frame_.reset(); }

  void SetUp() override {
    if (!frame_) GTEST_SKIP() << "no off-screen GL context";
    FieldLayoutTest::SetUp();
    for (auto [name, color] :
         {std::pair{"Field/HomeTeamLogo", kHome}, {"Field/AwayTeamLogo", kAway}}) {
      auto* logo = world.Find(name)->GetComponent<engine::render::RendererComponent>();
      logo->material()->SetTexture("_MainTex", Badge(HexToColor(color)));
    }
  }

  engine::Picture Draw(const std::string& file) {
    frame_->Render(world);
    engine::Picture shot = frame_->ReadScreen();
    EXPECT_TRUE(frame_->Screenshot(TestOutputFolder(FIELD_TEST_OUTPUT) + "/" + file));
    return shot;
  }

  // The colour drawn where a field point lands on the screen.
  engine::Color At(const engine::Picture& shot, engine::Vec3 world_point) {
    engine::Vec3 s = engine::render::SceneCamera::main()->WorldToScreenPoint(world_point);
    const std::uint8_t* px = shot.Pixel(static_cast<int>(s.x), static_cast<int>(s.y));
    return {px[0] / 255.0f, px[1] / 255.0f, px[2] / 255.0f, 1};
  }

  static inline std::unique_ptr<engine::render::FrameRenderer> frame_;
};

TEST_F(FieldPictureTest, DriveChartWithAPassInFlight) {
  const float start = -41.25f;  // the away team's 25
  Run(start, 8);
  Run(80, 1.0 / 60);
  Pass(start + 8 * kYard, 17);
  Run(80, 1.0 / 60);
  Incomplete(start + 25 * kYard);
  Run(80, 1.0 / 60);
  Pass(start + 25 * kYard, 24);
  Run(50, 1.0 / 60);  // most of the way through its growth
  engine::Picture shot = Draw("field_drive_chart.png");

  // The run line of the first play stays on the chart in the team's colour.
  engine::Color run = At(shot, {start + 4 * kYard, -1.95f, 0});
  EXPECT_GT(run.r, 0.6f);
  EXPECT_LT(run.g, 0.35f);
  // The line of scrimmage is drawn blue at the spot of the play in progress.
  engine::Color scrimmage = At(shot, {start + 25 * kYard, -1.95f, -20});
  EXPECT_GT(scrimmage.b, 0.7f);
  EXPECT_LT(scrimmage.r, 0.4f);
}

// The flat layers on the turf show wherever they lie: both team logos in their end zones and
// a dotted curve deep in one half, which is farther from the camera than the turf's middle.
TEST_F(FieldPictureTest, LogosAndADottedCurveShowOnTheTurf) {
  const float spot = 82.5f - 20 * kYard;  // the home team's 20
  StartPlay(spot, 10);
  Show(play_line->PlayPointB, spot + 20);
  play_line->DrawCurvedDottedLine(kAway, false);
  Run(80);
  engine::Picture shot = Draw("field_logos_dotted.png");

  for (auto [x, color] : {std::pair{90.75f, kHome}, {-90.75f, kAway}}) {
    SCOPED_TRACE(color);
    engine::Color want = HexToColor(color), got = At(shot, {x, -2.0f, 0});
    EXPECT_NEAR(got.r, want.r, 0.1f);
    EXPECT_NEAR(got.g, want.g, 0.1f);
    EXPECT_NEAR(got.b, want.b, 0.1f);
  }
  // The dashes are red where the turf is green: count the samples along the curve that hit
  // one.
  const engine::Vec3 a{spot, -2, 0}, b{spot + 20, -2, 0}, control{spot + 10, 10, 0};
  int red = 0;
  const int samples = 40;
  for (int i = 1; i < samples; ++i) {
    float t = static_cast<float>(i) / samples, u = 1 - t;
    engine::Color c = At(shot, a * (u * u) + control * (2 * t * u) + b * (t * t));
    if (c.r > 0.6f && c.g < 0.35f) ++red;
  }
  EXPECT_GT(red, samples / 4);
}

TEST_F(FieldPictureTest, TouchdownRunLightsTheEndZone) {
  Run(82.5f - 12 * kYard, 12);
  Run(45, 1.0 / 60);
  play_line->TouchDownRight->SetActive(true);
  Run(10, 1.0 / 60);
  engine::Picture shot = Draw("field_touchdown.png");
  // The end zone glows gold where the turf is dark green.
  engine::Color zone = At(shot, {94, -1.97f, -30});
  EXPECT_GT(zone.r, 0.6f);
  EXPECT_GT(zone.g, 0.45f);
  EXPECT_LT(zone.b, 0.4f);
  engine::Color other = At(shot, {-94, -1.97f, -30});
  EXPECT_LT(other.r, 0.3f);
}

}  // namespace
}  // namespace kiln::test
