// Runs the built `kiln` as a user would, each test in a folder of its own.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>

#include "tests/host/DumpPath.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A code of -1 means there is no exit code to report: the pipe could not be opened, or the command
// did not end by a normal exit.
struct Result {
  int code = -1;
  std::string output;  // stdout and stderr together
};

class KilnRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal. If it fails, the fatal assertion keeps the test body from running with
    // an empty dir_.
    char pattern[] = "/tmp/kiln_run_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    // Nothing may reach the user's own data folder.
    setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A run that should end by itself is stopped after a minute (exit code 124).
  std::string Command(const std::string& args) const {
    // The shell splits args, so a test must quote any value holding shell characters itself.
    // Because of the &&, kiln never runs in another folder if the cd fails.
    return "cd '" + dir_.string() + "' && timeout 60 '" + KILN_BINARY + "' " + args + " 2>&1";
  }
  // SQLite keeps recent writes in the -wal file and its index in -shm, so all three go together; a
  // leftover could carry old state into the new store. Removing a file that does not exist is no
  // error here.
  void ClearStore() const {
    for (const char* suffix : {"", "-wal", "-shm"})
      fs::remove(dir_ / (std::string("settings.sqlite") + suffix));
  }
  std::string Store() const { return "--settings '" + (dir_ / "settings.sqlite").string() + "'"; }

  // Takes over the pipe and closes it. It reads to the end of the output first, since a child with
  // more to say than the pipe holds would block until someone reads.
  static Result Finish(FILE* pipe) {
    Result r;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) r.output.append(buffer, n);
    int status = pclose(pipe);
    // pclose gives a wait status, not the exit code: on Linux an exit with 3 arrives as 768 and is
    // unpacked to 3 here.
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
  }
  Result Kiln(const std::string& args) const {
    FILE* pipe = popen(Command(args).c_str(), "r");
    if (!pipe) return {};
    return Finish(pipe);
  }
  Result Settings(const std::string& args) const {
    return Kiln("settings " + Store() + " " + args);
  }
  Result Run(const std::string& args) const {
    return Kiln("run --headless " + Store() + " --dump out.json " + args);
  }

  json Dump() const {
    std::ifstream in(dir_ / "out.json");
    json j = json::parse(in, nullptr, /*allow_exceptions=*/false);
    return j;
  }
  static json Find(const json& dump, const std::string& path) {
    return kiln::test::FindInDump(dump, path);
  }

  fs::path dir_;
};

TEST_F(KilnRunTest, WarningStateShowsThePanelTextAndBackButton) {
  Result r = Run("--scene-id -2 --seconds 1");
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.output.find("limit reached"), std::string::npos) << r.output;
  json d = Dump();
  ASSERT_FALSE(d.is_discarded()) << r.output;
  EXPECT_EQ(d["scene"], 0);
  EXPECT_EQ(Find(d, "Canvas/WarningPanel")["components"]["CanvasGroup"]["alpha"], 1.0);
  EXPECT_EQ(Find(d, "Canvas/ErrorText")["components"]["Text"]["text"], "Loading...");
  EXPECT_EQ(Find(d, "Canvas/BackButton")["shown"], true);
  EXPECT_EQ(Find(d, "Canvas/ErrorScreen")["shown"], false);
}

TEST_F(KilnRunTest, StoredSceneIdPicksTheScene) {
  const struct {
    const char* args;
    int scene;
  } cases[] = {
      {"--scene-id 1 --frames 3", 3},
      {"--scene-id 0 --frames 3", 1},
      {"--frames 3", 0},  // no scene_id in a new store
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    // --scene-id leaves its value in the store. Without this the last case would find the 0 of the
    // case before it and open scene 1 instead of 0.
    ClearStore();
    Result r = Run(c.args);
    ASSERT_EQ(r.code, 0) << r.output;
    json d = Dump();
    ASSERT_FALSE(d.is_discarded()) << r.output;
    EXPECT_EQ(d["scene"], c.scene);
    EXPECT_EQ(d["frame"], 3);
    if (c.scene == 0) {
      EXPECT_EQ(Find(d, "Canvas/ErrorText")["components"]["Text"]["text"], "Loading...");
      EXPECT_EQ(Find(d, "Canvas/BackButton")["shown"], false);
    } else {
      // Only the roots are searched for this one-part path.
      EXPECT_TRUE(Find(d, "Dispatcher").is_null());
    }
  }
}

TEST_F(KilnRunTest, BackButtonEndsTheRun) {
  Result r = Run("--scene-id -2 --seconds 5 --press Canvas/BackButton@0.5");
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.output.find("the module quit"), std::string::npos) << r.output;
  json d = Dump();
  ASSERT_FALSE(d.is_discarded());
  // The press comes at 0.5 and the limit is 5, so a time below 1 shows that the button ended the
  // run.
  EXPECT_LT(d["time"].get<double>(), 1.0);
}

TEST_F(KilnRunTest, TheBackKeyLeavesTheModuleWhereItsSceneHasNoUseForIt) {
  struct Case {
    const char* scene_id;
    bool leaves;
  };
  // -2: the launch scene's warning state; 0: the face-paint loader, stuck here on the
  // connection message; 1: the game tracker, which has exits of its own.
  for (const Case& c : {Case{"-2", true}, Case{"0", true}, Case{"1", false}}) {
    SCOPED_TRACE(c.scene_id);
    ClearStore();
    Result r = Run(std::string("--no-render --seconds 4 --scene-id ") + c.scene_id +
                   " --set resourceStoreBaseUrl=http://127.0.0.1:9/store/"
                   " --set gameDataBaseUrl=http://127.0.0.1:9/ --press key:back@2");
    ASSERT_EQ(r.code, 0) << r.output;
    const bool left = r.output.find("the host took over (back)") != std::string::npos;
    EXPECT_EQ(left, c.leaves) << r.output;
    EXPECT_EQ(r.output.find(R"({"intent":"back"})") != std::string::npos, c.leaves) << r.output;
    EXPECT_EQ(r.output.find("limit reached") != std::string::npos, !c.leaves) << r.output;
  }
}

TEST_F(KilnRunTest, SettingsRoundTrip) {
  ASSERT_EQ(Settings("set scene_id 1").code, 0);
  // Without the inner quotes the shell would end the command at the & and store only 20.
  ASSERT_EQ(Settings("set game_id '20&x=1#f'").code, 0);
  // --text stores the 1 as text, which the list below shows in quotes, while the scene_id number
  // stands bare. The list is in key order: enable_sim is written last and comes first.
  ASSERT_EQ(Settings("set --text enable_sim 1").code, 0);
  EXPECT_EQ(Settings("get scene_id").output, "1\n");
  EXPECT_EQ(Settings("get game_id").output, "20&x=1#f\n");
  EXPECT_EQ(Settings("list").output, "enable_sim\t\"1\"\ngame_id\t\"20&x=1#f\"\nscene_id\t1\n");

  ASSERT_EQ(Settings("set scene_id -2").code, 0);  // a write replaces
  EXPECT_EQ(Settings("get scene_id").output, "-2\n");
  Result missing = Settings("get enable_ad");
  EXPECT_EQ(missing.code, 2);
  EXPECT_NE(missing.output.find("no key enable_ad"), std::string::npos);
}

TEST_F(KilnRunTest, StoreThatIsNotAStoreIsReportedAndKept) {
  const fs::path bad = dir_ / "settings.sqlite";
  // The temporary stream closes at the end of this statement, so the text is on disk before kiln
  // opens the file.
  std::ofstream(bad) << "not a settings store\n";
  Result get = Settings("get scene_id");
  EXPECT_EQ(get.code, 1);
  EXPECT_NE(get.output.find("kiln settings:"), std::string::npos) << get.output;
  Result run = Run("--scene-id 1 --frames 3");
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.output.find("The launch settings cannot be written"), std::string::npos)
      << run.output;
  std::ifstream in(bad);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "not a settings store\n");
}

// Arguments that would run forever, run nothing or write nowhere are refused before the run
// starts, each with a line naming the flag. A time-out ends a run that was not refused.
TEST_F(KilnRunTest, ArgumentsThatCannotWorkAreRefused) {
  fs::create_directory(dir_ / "folder");
  const struct {
    const char* args;
    const char* says;
  } cases[] = {
      {"--seconds nan", "--seconds wants a time"},
      {"--seconds inf", "--seconds wants a time"},
      {"--seconds -1", "--seconds wants a time"},
      {"--seconds 1e300", "--seconds wants a time"},
      {"--dump-every inf --dump out.json", "--dump-every wants a time"},
      {"--screenshot shot.png@inf", "--screenshot wants FILE@SECONDS"},
      {"--screenshot shot.png@nan", "--screenshot wants FILE@SECONDS"},
      {"--press Canvas/BackButton@inf", "--press wants PATH@SECONDS"},
      {"--tap 10,10@-1", "--tap wants X,Y@SECONDS"},
      {"--fps 1e9", "--fps wants from 1 to 1000"},
      {"--fps 0", "--fps wants from 1 to 1000"},
      {"--fps -5", "--fps wants from 1 to 1000"},
      {"--fps nan", "--fps wants from 1 to 1000"},
      {"--frames -1", "--frames wants from 0"},
      {"--frames 99999999999999", "--frames wants from 0"},
      {"--frames 1e30", "--frames"},
      {"--scene-file folder", "--scene-file: "},
      {"--scene-file no-such-layout.json", "is neither a file nor a layout"},
      {"--dump folder", "--dump: folder is a folder"},
      {"--dump no-such-folder/out.json", "--dump: the folder no-such-folder does not exist"},
      {"--screenshot no-such-folder/shot.png@0.5", "--screenshot: the folder no-such-folder"},
      {"--record run.mp4@nan", "--record wants FILE[@START[:SECONDS]]"},
      {"--record run.mp4@1:-2", "--record wants FILE[@START[:SECONDS]]"},
      {"--record no-such-folder/run.mp4", "--record: the folder no-such-folder"},
      {"--samples no-such-folder/samples.csv", "--samples: the folder no-such-folder"},
      {"--samples samples.csv --sample-every 0", "--sample-every must be above 0"},
      {"--clock-file folder", "--clock-file: folder is a folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    // Kiln is used instead of Run, which would add a --dump of its own to the cases that test that
    // flag. No time or frame limit is given here either, so a bad value that was let through shows
    // up as exit code 124.
    Result r = Kiln("run --headless --no-render " + Store() + " --scene-id -2 " + c.args);
    EXPECT_NE(r.code, 0) << r.output;
    EXPECT_NE(r.code, 124) << "still running at the time-out";
    EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("Loading scene"), std::string::npos) << r.output;
  }
  EXPECT_TRUE(fs::is_directory(dir_ / "folder"));
}

TEST_F(KilnRunTest, AScreenshotThatIsNotWrittenFailsTheRun) {
  Result r = Kiln("run --headless --no-render " + Store() +
                  " --scene-id -2 --frames 5 --screenshot shot.png@0");
  EXPECT_EQ(r.code, 1) << r.output;
  EXPECT_NE(r.output.find("Screenshot shot.png skipped"), std::string::npos) << r.output;
  EXPECT_FALSE(fs::exists(dir_ / "shot.png"));
}

// The warning state's screen from half a second for one second: 30 frames at the screen's
// size.
TEST_F(KilnRunTest, RecordWritesTheWholeScreenForItsStretch) {
  Result r = Run("--scene-id -2 --seconds 2 --screen 320x180 --record run.mp4@0.5:1");
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.output.find("Recorded run.mp4: 30 frames (0 dropped)"), std::string::npos)
      << r.output;
  FILE* probe = popen(
      ("ffprobe -v error -of json -show_streams '" + (dir_ / "run.mp4").string() + "'").c_str(),
      "r");
  ASSERT_NE(probe, nullptr);
  // The probe's stderr is not joined to its output, which keeps the text parseable as JSON. It
  // reports nb_frames as a string, hence the quoted 30 below.
  json info = json::parse(Finish(probe).output, nullptr, false);
  ASSERT_FALSE(info.is_discarded());
  ASSERT_EQ(info["streams"].size(), 1u);
  EXPECT_EQ(info["streams"][0]["width"], 320);
  EXPECT_EQ(info["streams"][0]["height"], 180);
  EXPECT_EQ(info["streams"][0]["nb_frames"], "30");

  // Not drawing leaves nothing to record, and the run says so in its exit code.
  r = Kiln("run --headless --no-render " + Store() + " --scene-id -2 --frames 5 --record none.mp4");
  EXPECT_EQ(r.code, 1) << r.output;
  EXPECT_NE(r.output.find("nothing is drawn, so none.mp4 is not recorded"), std::string::npos);
}

// The warning state stands still once shown: its frames are not drawn again, and a
// screenshot then is the picture a run that draws every frame takes.
TEST_F(KilnRunTest, AStillScreenIsNotDrawnAgainAndItsScreenshotIsTheDrawnPicture) {
  auto read = [&](const char* name) {
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  Result r = Run("--scene-id -2 --seconds 2 --screen 320x180 --screenshot idle.png@1.5");
  ASSERT_EQ(r.code, 0) << r.output;
  int drawn = -1, kept = -1;
  const auto at = r.output.find("Run ended at");
  ASSERT_NE(at, std::string::npos) << r.output;
  // The two numbers are read from the first bracket after "Run ended at". Two seconds at 60 frames
  // each make the 120 that drawn and kept must add up to.
  ASSERT_EQ(std::sscanf(r.output.c_str() + r.output.find('(', at), "(%d drawn, %d unchanged",
                        &drawn, &kept),
            2)
      << r.output;
  EXPECT_EQ(drawn + kept, 120);
  EXPECT_GT(kept, 100) << r.output;

  r = Run("--scene-id -2 --seconds 2 --screen 320x180 --screenshot drawn.png@1.5 --redraw-idle");
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.output.find("(120 drawn, 0 unchanged"), std::string::npos) << r.output;
  const std::string idle = read("idle.png");
  // A missing file also reads as an empty string, so two missing screenshots would compare equal
  // without this check.
  EXPECT_FALSE(idle.empty());
  EXPECT_TRUE(idle == read("drawn.png")) << "the idle screenshot differs from a drawn frame";
}

// A scene slower than its frame rate lives on the wall clock all the same when frames follow
// the wall: 0.07 s frames (14 fps) at 60 fps still give one scene second per wall second;
// only a single stall longer than a third of a second loses the rest of it, and says so.
TEST_F(KilnRunTest, OnTheWallClockSlowFramesDoNotSlowTheScenesClock) {
  struct Case {
    double stall;  // wall seconds of one frame at scene time 1, besides the slow frames
    double lost;   // wall time the scene's clock does not follow
  };
  for (Case c : {Case{0, 0}, Case{1.5, 1.5 + 0.07 - 1.0 / 3}}) {
    SCOPED_TRACE(c.stall);
    {
      std::ofstream layout(dir_ / "slow.json");
      layout << json{{"objects",
                      {{{"name", "SlowScene"},
                        {"components",
                         {{{"type", "DemoStall"},
                           {"fields",
                            {{"frameSeconds", 0.07},
                             {"stallAt", c.stall > 0 ? 1.0 : -1.0},
                             {"stallSeconds", c.stall}}}}}}}}}};
    }
    Result r = Kiln("run --headless --realtime --no-render " + Store() +
                    " --scene-file slow.json --seconds 4 --dump out.json");
    ASSERT_EQ(r.code, 0) << r.output;
    json slow = Find(Dump(), "SlowScene")["components"]["DemoStall"];
    ASSERT_TRUE(slow.is_object()) << r.output;
    const double scene = slow["sceneSeconds"].get<double>();
    const double wall = slow["wallSeconds"].get<double>();
    EXPECT_GT(scene, 3.5);
    EXPECT_NEAR(wall - scene, c.lost, 0.1) << r.output;
    EXPECT_EQ(r.output.find("the scene's clock moves on 0.33 s") != std::string::npos, c.stall > 0)
        << r.output;
  }
}

TEST_F(KilnRunTest, HostWriteDuringARealtimeRunOpensTheFeature) {
  FILE* run = popen(
      Command("run --headless --realtime " + Store() + " --scene-id -2 --seconds 4 --dump out.json")
          .c_str(),
      "r");
  ASSERT_NE(run, nullptr);
  // The host writes once the run has written its own launch settings, which would
  // otherwise replace the host's value.
  bool launched = false;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!launched && std::chrono::steady_clock::now() < until) {
    launched = Settings("get scene_id").output == "-2\n";
    if (!launched) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  Result set = launched ? Settings("set scene_id 1") : Result{};
  Result r = Finish(run);
  ASSERT_TRUE(launched) << "the run never wrote its scene_id\n" << r.output;
  ASSERT_EQ(set.code, 0) << set.output;
  ASSERT_EQ(r.code, 0) << r.output;
  json d = Dump();
  ASSERT_FALSE(d.is_discarded()) << r.output;
  EXPECT_EQ(d["scene"], 3);
}

}  // namespace
