// The face-paint feature run by `kiln run` twice with the same presses, once headless on the
// virtual clock and once on the wall clock: the loader's bundle, its pictures and the face
// tracking are ready at the same scene times in both, so the presses find the same buttons
// and both runs wear the same things at every check.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "services/kiln-feed/FeedServer.h"
#include "services/kiln-feed/PlayByPlay.h"
#include "tests/host/DumpPath.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// What the user sees of the face-paint scene: which of these are shown or drawn, with
// which picture, and how opaque the panels are.
const char* const kWatched[] = {
    "FaceLayer",
    "HeadAnchor/HeadPiece",
    "HelmetAnchor/HelmetModel",
    "Canvas/BackGroundImage",
    "Canvas/ShareOrClose",
    "Canvas/ShareScreen",
    "Canvas/saved",
    "Canvas/CameraError/ErrorScreen",
    "Canvas/MaskRow/IconScrollPanel/HelmetButton",
};

using kiln::test::FindInDump;

json State(const json& snapshot) {
  json state = {{"scene", snapshot["sceneName"]}};
  for (const char* path : kWatched) {
    const json o = FindInDump(snapshot, path);
    if (o.is_null()) {
      state[path] = nullptr;
      continue;
    }
    json entry = {{"shown", o["shown"]}};
    const json& c = o["components"];
    if (c.contains("MeshRenderer")) {
      entry["drawn"] = c["MeshRenderer"]["enabled"];
      const json& m = c["MeshRenderer"]["material"];
      entry["picture"] =
          m.is_object() ? json(m.value("mainTexture", m.value("_MainTex", std::string()))) : m;
    }
    if (c.contains("CanvasGroup")) entry["alpha"] = c["CanvasGroup"]["alpha"];
    state[path] = entry;
  }
  const json buttons = FindInDump(snapshot, "Canvas/MaskRow/IconScrollPanel");
  state["maskButtons"] = buttons.is_null() ? 0 : buttons["children"].size();
  return state;
}

// The first snapshot at or after scene time `t`.
json At(const json& snapshots, double t) {
  for (const auto& s : snapshots) {
    if (s["time"].get<double>() >= t - 1e-6) return State(s);
  }
  return nullptr;
}

class HeadlessMatchesRealtimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kiln_clock_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
    setenv("KILN_FACE_MODELS", KILN_FACE_MODELS_DIR, 1);
    pbp_ = std::make_unique<kilnfeed::PlayByPlay>(kilnfeed::PlayByPlay::Load(KILN_PBP_FILE));
    const kilnfeed::RecordedGame* game = pbp_->Find("2018020400");
    ASSERT_NE(game, nullptr);
    kilnfeed::ServerOptions options;
    options.port = 0;
    options.step = true;
    options.progress = false;
    options.bundle_dir = KILN_SAMPLE_BUNDLE_DIR;
    feed_ = std::make_unique<kilnfeed::FeedServer>(*pbp_, *game, options);
    feed_->Start();
  }
  void TearDown() override {
    feed_.reset();
    fs::remove_all(dir_);
  }

  // Runs the feature with `clock` ("" or "--realtime"); the snapshots every 0.5 s.
  json Run(const std::string& name, const std::string& clock, const std::string& presses) {
    const std::string cmd =
        "cd '" + dir_.string() + "' && timeout 120 '" + KILN_BINARY + "' run --headless " + clock +
        " --settings '" + (dir_ / (name + ".sqlite")).string() + "' --bundle-cache '" +
        (dir_ / (name + "-cache")).string() + "' --set faceBundleFolder=" + feed_->BaseUrl() +
        "store/lgx/shared/lgx_zt/Kiln/KilnAssetBundles/ --scene-id 0 --screen 360x640 --camera '" +
        KILN_FACE_DEMO_CLIP + "' --seconds 6.5 --dump-every 0.5 --dump " + name + ".json " +
        presses + " 2>&1";
    std::string output;
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe) return nullptr;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    const int status = pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    EXPECT_EQ(output.find("--press: "), std::string::npos) << output;
    std::ifstream in(dir_ / (name + ".json"));
    json snapshots = json::parse(in, nullptr, /*allow_exceptions=*/false);
    EXPECT_TRUE(snapshots.is_array()) << output;
    return snapshots.is_array() ? snapshots : json::array();
  }

  fs::path dir_;
  std::unique_ptr<kilnfeed::PlayByPlay> pbp_;
  std::unique_ptr<kilnfeed::FeedServer> feed_;
};

TEST_F(HeadlessMatchesRealtimeTest, TheSamePressesEndInTheSameState) {
  // The presses of the documented face-paint command (docs/running.md): the helmet, then a
  // built-in mask.
  const std::string presses =
      "--press Canvas/MaskRow/IconScrollPanel/HelmetButton@3.5 "
      "--press Canvas/Carousel/Viewport/Content/3@5";
  const json headless = Run("headless", "", presses);
  const json realtime = Run("realtime", "--realtime", presses);
  ASSERT_FALSE(headless.empty());
  ASSERT_FALSE(realtime.empty());

  struct Check {
    double at;
    const char* flat;  // the flat mask drawn on the face, or null when none is
    bool helmet;
  };
  for (Check c :
       {Check{3.0, "teamcheeks", false}, Check{4.5, nullptr, true}, Check{6.5, "mask4", false}}) {
    SCOPED_TRACE(c.at);
    const json h = At(headless, c.at);
    const json r = c.at >= 6.5 ? State(realtime.back()) : At(realtime, c.at);
    ASSERT_FALSE(h.is_null());
    EXPECT_EQ(h, r) << "headless: " << h.dump(1) << "\nreal time: " << r.dump(1);
    // And it is what the presses asked for, on the tracked face.
    EXPECT_EQ(h["scene"], "facepaint");
    EXPECT_EQ(h["maskButtons"], 4);
    EXPECT_EQ(h["Canvas/BackGroundImage"]["alpha"], 0.0);
    EXPECT_EQ(h["FaceLayer"]["shown"], c.flat != nullptr);
    if (c.flat) {
      EXPECT_EQ(h["FaceLayer"]["picture"], c.flat);
    }
    EXPECT_EQ(h["HelmetAnchor/HelmetModel"]["shown"], c.helmet);
    EXPECT_EQ(h["HeadAnchor/HeadPiece"]["shown"], false);
  }
}

}  // namespace
