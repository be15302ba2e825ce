// The desktop host end to end: `kiln run` on the virtual clock against the development
// feed, its log, the analytics it hands to the host and the two exits of the tracker.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/integration/tracker/KilnFeedProcess.h"

namespace kiln::test {
namespace {

namespace fs = std::filesystem;

// One run as the tests see it. The code stays -1 unless the command exited normally, so a check
// against 0 can't pass by default.
struct RunResult {
  int code = -1;
  std::string output;                  // stdout and stderr together
  std::vector<nlohmann::json> events;  // the --events file
};

// Each test gets its own feed process and scratch directory. Runs within one test share both,
// including the settings database, so a later run starts from what an earlier one stored.
class KilnRunTest : public ::testing::Test {
 protected:
  KilnRunTest() {
    // mkdtemp writes the generated name over the six X's, so this has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/kiln_run_XXXXXX";
    if (mkdtemp(pattern)) dir_ = pattern;
  }
  ~KilnRunTest() override {
    std::error_code ec;
    // The error_code overload reports a failed removal without throwing, which matters inside a
    // destructor.
    fs::remove_all(dir_, ec);
  }

  RunResult Run(const std::string& extra, int seconds = 30) {
    const fs::path events = dir_ / "events.jsonl", out = dir_ / "out.txt";
    // The shell splits this string, so a caller's extra text can carry several options. The order
    // of the redirections counts: 2>&1 after the file sends both streams to it.
    const std::string command =
        std::string(KILN_BIN) + " run --headless --no-render --scene-id 1 --game-id " + kGameId +
        " --seconds " + std::to_string(seconds) + " --settings " +
        (dir_ / "settings.sqlite").string() + " --events " + events.string() +
        " --set gameDataBaseUrl=" + feed_.Base() + " --set resourceStoreBaseUrl=" + feed_.Base() +
        "store/ " + extra + " > " + out.string() + " 2>&1";
    RunResult r;
    const int status = std::system(command.c_str());
    // std::system returns a wait status, not the exit code: on Linux an exit with 1 arrives as
    // 256, and WEXITSTATUS turns it back into 1.
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream o(out);
    r.output.assign(std::istreambuf_iterator<char>(o), std::istreambuf_iterator<char>());
    std::ifstream e(events);
    for (std::string line; std::getline(e, line);) {
      // A line that isn't valid JSON throws here and fails the test.
      if (!line.empty()) r.events.push_back(nlohmann::json::parse(line));
    }
    return r;
  }
  // Flattens each event to one comparable string. A custom event with major type V and an empty
  // minor type becomes "analytics.custom V/", slash included.
  static std::vector<std::string> Intents(const RunResult& r) {
    std::vector<std::string> out;
    for (const auto& e : r.events) {
      std::string s = e["intent"];
      if (e.contains("typeMajor"))
        s += " " + e["typeMajor"].get<std::string>() + "/" + e["typeMinor"].get<std::string>();
      if (e.contains("url")) s += " " + e["url"].get<std::string>();
      out.push_back(s);
    }
    return out;
  }
  static bool Has(const RunResult& r, const std::string& text) {
    return r.output.find(text) != std::string::npos;
  }

  KilnFeedProcess feed_;
  fs::path dir_;
};

TEST_F(KilnRunTest, FollowsTheGameForThirtySecondsAndReportsThePageStartFirst) {
  // Row 18 lies in the second drive, which is why the log is expected to name 2018020400-2.
  feed_.Seek(18);
  const RunResult r = Run("");
  ASSERT_EQ(r.code, 0) << r.output;
  for (const char* line :
       {"Screen orientation: landscape left", "Screen sleep time-out set to never sleep",
        "[NativeAnalytics] Calling qxAnalyticsStartPageView : False",
        "[NativeAnalytics] Calling qxAnalyticsTrackCustomWithResource: V, , AR_GAMETRACKER, ",
        "New Drive: ThisDriveID: 2018020400-2 LastDriveID: ", "limit reached"}) {
    EXPECT_TRUE(Has(r, line)) << line << "\n" << r.output;
  }
  EXPECT_FALSE(Has(r, "Error parsing")) << r.output;
  EXPECT_FALSE(Has(r, "ERORRRRRR!!!")) << r.output;
  // The page start, then the view; nothing else while the user stays.
  EXPECT_EQ(Intents(r), (std::vector<std::string>{"analytics.pageStart", "analytics.custom V/"}));
}

// The text of the first shown object of that name in a --dump file.
std::string DumpedText(const fs::path& dump, const std::string& name) {
  std::ifstream in(dump);
  // With exceptions switched off, a missing or broken dump gives a discarded value, reported as
  // text that shows up in the caller's failed comparison.
  const nlohmann::json tree = nlohmann::json::parse(in, nullptr, false);
  if (tree.is_discarded()) return "(no dump)";
  // A depth-first walk with its own stack of pointers into the tree, which must outlive them. The
  // last entry is taken first, so of two matching siblings the later one is returned.
  std::vector<const nlohmann::json*> open;
  for (const auto& o : tree["objects"]) open.push_back(&o);
  while (!open.empty()) {
    const nlohmann::json& o = *open.back();
    open.pop_back();
    // A hidden object of the right name is passed over, but its children are still searched.
    if (o.value("name", "") == name && o.value("shown", false))
      return o["components"]["Text"].value("text", "");
    for (const auto& c : o["children"]) open.push_back(&c);
  }
  return "(no " + name + ")";
}

TEST_F(KilnRunTest, ThePreGameScreenWritesTheKickOffDateInTheCulturesOwnDigits) {
  // The feed's kick-off for the recorded game is 2018-02-04 at 13:00.
  struct Case {
    const char* locale;
    const char* shown;
  };
  // The same 13:00 is written on a 12-hour clock with a marker for ar_SA and en_US, and on a
  // 24-hour clock for the others. Persian and Arabic use different digit blocks: two is U+06F2 in
  // one and U+0662 in the other.
  const Case cases[] = {
      {"fa_IR", "\u06cc\u06a9\u0634\u0646\u0628\u0647 \u06f2/\u06f4 \u06f1\u06f3:\u06f0\u06f0"},
      {"ar_SA", "\u0627\u0644\u0623\u062d\u062f \u0662/\u0664 \u0661:\u0660\u0660 \u0645"},
      {"th_TH", "\u0e2d\u0e32. 2/4 13:00"},
      {"de_DE", "SO. 2/4 13:00"},
      {"en_US", "SUN 2/4 1:00 PM"},
  };
  for (const Case& c : cases) {
    // One dump per locale, so a run that writes none can't be judged by its predecessor's.
    const fs::path dump = dir_ / (std::string(c.locale) + ".json");
    const RunResult r = Run(std::string("--locale ") + c.locale + " --dump " + dump.string(), 3);
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(DumpedText(dump, "TimeStampText"), c.shown) << c.locale;
  }
}

TEST_F(KilnRunTest, ExitButtonsEndTheRunWithTheirAnalyticsAndTheGameCentreLink) {
  feed_.Seek(18);
  struct Case {
    const char* button;
    std::vector<std::string> intents;
    const char* reason;
  };
  const Case cases[] = {
      {"Canvas/GameCenterButton",
       {"analytics.pageStart", "analytics.custom V/", "analytics.custom AR_BUTTON_CLICK/GAMECENTER",
        "analytics.pageEnd",
        std::string("gameCenter qx-lgx-zt://feature/GT_GAME_CENTER?id=") + kGameId, "quitActivity"},
       "the host took over"},
      {"Canvas/ExitButton",
       {"analytics.pageStart", "analytics.custom V/", "analytics.custom AR_BUTTON_CLICK/EXIT",
        "analytics.pageEnd"},
       "the module quit"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.button);
    // The press comes at second 10 of a 30-second run, so reaching the limit would mean the button
    // did not end it.
    const RunResult r = Run(std::string("--press ") + k.button + "@10");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(Intents(r), k.intents) << r.output;
    EXPECT_TRUE(Has(r, k.reason)) << r.output;
    EXPECT_FALSE(Has(r, "limit reached")) << "the run ended at the press";
  }
}

// The face-paint feature's back leads to the launch scene, which opens the loader again
// for the same scene id, and a second loader stays on its empty bar; the back key there
// goes past the module to the host, which ends the run.
TEST(FacePaintBackTest, TheSecondBackLeavesTheLoaderTheFirstOneLedTo) {
  char pattern[] = "/tmp/kiln_back_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path dir = pattern;
  KilnFeedProcess feed({"--bundle-dir", KILN_SAMPLE_BUNDLE_DIR});
  const fs::path out = dir / "out.txt";
  const std::string command =
      std::string(KILN_BIN) +
      " run --headless --realtime --no-render --scene-id 0 --seconds 30 --settings " +
      (dir / "settings.sqlite").string() + " --bundle-cache " + (dir / "cache").string() +
      " --set resourceStoreBaseUrl=" + feed.Base() +
      "store/ --set faceBundleFolder=" + feed.Base() +
      "store/lgx/shared/lgx_zt/Kiln/KilnAssetBundles/" +
      " --press key:back@6 --press key:back@9 > " + out.string() + " 2>&1";
  const int status = std::system(command.c_str());
  std::ifstream o(out);
  const std::string output{std::istreambuf_iterator<char>(o), std::istreambuf_iterator<char>()};
  // The output has been read by now, and removing the directory before the assertions cleans up
  // even when one of them returns early.
  fs::remove_all(dir);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
  std::vector<std::string> scenes;
  for (std::size_t at = output.find("Loading scene "); at != std::string::npos;
       at = output.find("Loading scene ", at + 1)) {
    // 14 is the length of "Loading scene ". With a match at 0 and the newline at 20, the name is
    // the 6 characters of "launch".
    scenes.push_back(output.substr(at + 14, output.find('\n', at) - at - 14));
  }
  EXPECT_EQ(scenes, (std::vector<std::string>{"launch", "facepaint_loader", "facepaint", "launch",
                                              "facepaint_loader"}))
      << output;
  // This run writes no events file, so the intent is looked for in the printed output.
  EXPECT_NE(output.find(R"({"intent":"back"})"), std::string::npos) << output;
  // Ties the end to the second key press at 9, not to the first at 6 or the limit at 30.
  EXPECT_NE(output.find("at 9.0"), std::string::npos) << output;
  EXPECT_NE(output.find("the host took over (back)"), std::string::npos) << output;
}

}  // namespace
}  // namespace kiln::test
