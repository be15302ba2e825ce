// Plays as a hostile feed could send them: the classification's text work, and the whole
// presentation of a few plays in a row on the shipped field, in a world without a window.
//
// The input is up to four plays separated by form feeds; each play is lines of
//   type, start, down, team in possession of the drive, description, time, quarter,
//   possession tricode, home colour, away colour, home tricode, away tricode,
//   home code, away code, team receiving the second half.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "module/tracker/field/HexToColor.h"
#include "module/tracker/field/PlayClassifier.h"
#include "module/tracker/field/PlayTrace.h"
#include "tests/module/tracker/presentation/PresentationTestSupport.h"

namespace {

using kiln::PlayClassifier;

// The presentation tests' stage, made once for the process: the field scene with a game
// controller used as a blackboard (never started, so nothing is fetched) and a view with
// its texts and card holders.
struct Stage : kiln::test::PresentationTest {
  Stage() {
    if (!view->PlayLine) std::abort();
    // The trace is written too, so its records of hostile texts are part of the run.
    kiln::PlayTrace::Open("/dev/null");
  }
  void TestBody() override {}
  using PresentationTest::controller;
  using PresentationTest::log;
  using PresentationTest::view;
  using PresentationTest::world;
};

std::vector<std::string> SplitAt(std::string_view text, char separator, size_t most) {
  std::vector<std::string> parts;
  size_t from = 0;
  while (parts.size() + 1 < most) {
    size_t at = text.find(separator, from);
    if (at == std::string_view::npos) break;
    parts.emplace_back(text.substr(from, at - from));
    from = at + 1;
  }
  parts.emplace_back(text.substr(from));
  return parts;
}

void CheckFinite(const engine::Vec3& v) {
  if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) std::abort();
}

void CheckPlaced(const engine::Ref<engine::GameObject>& ref) {
  if (engine::GameObject* go = ref.get()) CheckFinite(go->transform().localPosition);
}

// The text work on its own, as the classification uses it.
void Classify(const std::vector<std::string>& f, const std::map<std::string, std::string>& map) {
  using P = PlayClassifier::Pattern;
  for (P pattern :
       {P::kKickToYardLine, P::kKickFromSpot, P::kPuntToYardLine, P::kPuntToEndZone, P::kGain}) {
    if (auto match = PlayClassifier::FirstMatch(pattern, f[4])) {
      for (const std::string& part : PlayClassifier::Split(*match)) {
        PlayClassifier::ToInt(part, "a number of the description");
      }
    }
  }
  auto down = PlayClassifier::Split(f[2], '-');
  PlayClassifier::ToInt(PlayClassifier::Part(down, 0), "the down");
  PlayClassifier::YardsToGo(f[2]);
  PlayClassifier::ReadSpot(f[1]);
  PlayClassifier::Matches(f[3], f[10], map);
  PlayClassifier::Matches(f[7], f[11], map);
  PlayClassifier::Lower(PlayClassifier::Trim(f[4]));
  kiln::HexToColor(f[8]);
  kiln::HexToColor(f[9]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Stage* stage = new Stage();
  stage->log.Clear();
  engine::World& world = stage->world;
  kiln::GameController& gc = *stage->controller;
  kiln::GameView& view = *stage->view;

  // Each input starts on a cleared field, as after a new game's reset.
  view.OnResetData();
  view.playId.clear();
  world.Step(1.0 / 60);

  const std::string_view input(reinterpret_cast<const char*>(data), size);
  for (const std::string& text : SplitAt(input, '\f', 4)) {
    std::vector<std::string> f = SplitAt(text, '\n', 15);
    f.resize(15);
    gc.TeamPossesionTriCode = f[7];
    gc.HomeTeamColor = f[8];
    gc.AwayTeamColor = f[9];
    gc.HomeTeamTriCode = f[10];
    gc.AwayTeamTriCode = f[11];
    gc.GSISTriCodeMapping = {{f[10], f[12]}, {f[11], f[13]}};
    gc.TeamFirstHalfTriCode = f[14];
    Classify(f, gc.GSISTriCodeMapping);

    auto play = std::make_shared<MarlGamePlayTracker::Play>();
    play->Type = f[0];
    play->Start = f[1];
    play->Down = f[2];
    play->TeamPos = f[3];
    play->Description = f[4];
    play->Time = f[5];
    play->Quarter = f[6];
    const size_t idle = world.scheduler().size();
    gc.PlaysList = {play};
    gc.PlaysData(play);
    // Until the presentation's tasks end: every banner's wait and the drawing of the play,
    // which moves on frame by frame. At most 20 s of frames.
    for (int i = 0; i < 600 && world.scheduler().size() > idle; ++i) world.Step(1.0 / 30);
    world.Step(1.0 / 30);

    kiln::PlayLine& lines = *view.PlayLine;
    CheckPlaced(lines.PlayPointA);
    CheckPlaced(lines.PlayPointB);
    CheckPlaced(lines.PlayPointC);
    for (kiln::YardLine* line : {view.DownYardLine.get(), view.ScrimmageYardLine.get()}) {
      if (line) CheckFinite(line->transform().localPosition);
    }
  }
  return 0;
}
