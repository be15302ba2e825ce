// kiln: the desktop host. It writes the launch settings, starts the module at its launch
// scene and answers the module's calls to the host app.

#include <CLI/CLI.hpp>
#include <iostream>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "engine/core/Log.h"
#include "engine/core/ProcessExit.h"
#include "host/RunArguments.h"
#include "host/RunChecks.h"
#include "host/Runner.h"
#include "host/SettingsCommand.h"
#include "host/StopSignals.h"
#include "module/common/BuildSettings.h"

namespace {

// Works in three stages: declare the options, parse them, then check and convert what parsing left
// as text. The settings commands return before the checks. A value refused after parsing gives
// exit code 2, and otherwise the result comes from the command that ran.
int Main(int argc, char** argv) {
#ifdef __GLIBC__
  // Decoded pictures, text pages and the driver's texture copies are large blocks that come
  // and go all session. Past the first one freed, glibc's sliding threshold puts such blocks
  // on the heap, which keeps the holes they leave; a fixed threshold gives each its own
  // mapping, handed back when freed, so a long run holds what the module holds.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
  CLI::App app{"kiln: runs the module on a desktop, as the team app would start it."};
  // Exactly one subcommand must be given, so once get, set and list are ruled out below, the
  // command is run.
  app.require_subcommand(1);
  std::string store;

  auto* settings =
      app.add_subcommand("settings", "Reads and writes the store shared with the module");
  settings->require_subcommand(1);
  settings->add_option("--settings", store, "Settings store file (default: the data folder's)");
  // get and set can bind the same key variable because one call accepts only one of them.
  std::string key, value;
  bool as_text = false;
  auto* get = settings->add_subcommand("get", "Prints a key's value");
  get->add_option("key", key, "Key")->required();
  auto* set = settings->add_subcommand("set", "Stores a value (whole numbers as integers)");
  set->add_option("key", key, "Key")->required();
  set->add_option("value", value, "Value")->required();
  set->add_flag("--text", as_text, "Store the value as text even if it is a number");
  auto* list = settings->add_subcommand("list", "Prints every key and value");
  // --settings may come before or after get/set/list.
  for (auto* sub : {get, set, list}) sub->fallthrough();

  // Options bound straight to a field of o write to it only when given, so the defaults quoted in
  // the help texts have to match what RunOptions or Run use.
  kiln::host::RunOptions o;
  // These hold the store values until it is known whether their flag was given. The number alone
  // cannot tell: --scene-id 0 asks for face paint, yet 0 is also what an absent flag leaves here.
  int scene_id = 0, sim = 0, ads = 0;
  std::string game_id, facepaint_url;
  std::vector<std::string> presses, sets;
  auto* run = app.add_subcommand("run", "Starts the module at its launch scene");
  run->add_option("--settings", o.settings_file,
                  "Settings store file (default: the data folder's)");
  auto* o_scene = run->add_option("--scene-id", scene_id,
                                  "Store scene_id: 0 face paint, 1 game tracker, -2 warning");
  auto* o_game = run->add_option("--game-id", game_id, "Store game_id");
  auto* o_sim = run->add_option("--sim", sim, "Store enable_sim (1 on)");
  auto* o_ads = run->add_option("--ads", ads, "Store enable_ad (1 on)");
  auto* o_face = run->add_option("--facepaint-url", facepaint_url, "Store facepaint_url");
  run->add_option(
      "--camera", o.camera,
      "Face-tracking camera: a V4L2 device (/dev/video0, 0) or a video or picture file");
  run->add_flag("--headless", o.headless,
                "No window: fixed frames on a virtual clock, as fast as possible");
  run->add_flag("--realtime", o.realtime, "With --headless: pace the frames by the wall clock");
  // The returned option is kept, here and for the other flags with a variable of their own, to ask
  // after parsing whether the user gave it.
  auto* o_seconds =
      run->add_option("--seconds", o.seconds,
                      "Stop after this much (virtual) time, at most a week; headless default 60");
  auto* o_frames = run->add_option("--frames", o.frames, "Stop after this many frames");
  run->add_option("--fps", o.fps, "Frames per second of the clock, 1 to 1000 (default 60)");
  run->add_option("--dump", o.dump_file, "Write the scene tree as JSON at the end");
  auto* o_dump_every =
      run->add_option("--dump-every", o.dump_every,
                      "With --dump: a snapshot every S seconds (the file holds the list)");
  // Repeatable options collect plain text here and are parsed further down, where a malformed
  // entry gets a message showing the expected form.
  run->add_option("--press", presses,
                  "PATH@T presses the button at object PATH, or key:back|a|d, at virtual time T");
  run->add_option("--events", o.events_file,
                  "Also write the host intents (JSON lines) to this file");
  run->add_flag("--no-host", o.no_host, "Run with no host attached (as off the phone)");
  run->add_option("--assets", o.assets_dir, "Assets folder (default: the packaged assets)");
  run->add_option("--bundle-cache", o.bundle_cache_dir,
                  "Folder of downloaded asset bundles (default: $XDG_CACHE_HOME/kiln/bundles)");
  run->add_option("--set", sets, "key=value overrides a build setting");
  std::string screen;
  std::vector<std::string> shots, taps;
  run->add_option("--screen", screen, "Screen size WxH in pixels (default 1280x720)");
  run->add_option("--screenshot", shots,
                  "FILE@T saves the frame at (virtual) time T as PNG; may be repeated");
  run->add_option("--tap", taps,
                  "X,Y@T presses and releases the pointer at screen pixel X,Y (from the top left)");
  run->add_option(
      "--scene-file", o.scene_file,
      "Open this layout (a path, or a file under assets/scenes) instead of the launch scene");
  run->add_flag("--no-render", o.no_render, "Draw nothing (headless runs that need no pictures)");
  bool gles = false, desktop_gl = false;
  auto* o_gles = run->add_flag("--gles", gles, "Draw through OpenGL ES 3.0, as a phone does");
  // Giving both flags is a parse error, so at most one of the two assignments to o.gl_api below
  // takes place. With neither, the field keeps its default.
  run->add_flag("--desktop-gl", desktop_gl, "Draw through desktop OpenGL 3.3 core")
      ->excludes(o_gles);
  run->add_flag("--redraw-idle", o.redraw_idle,
                "Draw every frame, also those that look like the last one (to compare costs)");
  run->add_option("--gallery", o.gallery_dir,
                  "Folder for saved photos and videos (default: $XDG_PICTURES_DIR/Kiln)");
  run->add_option(
      "--outbox", o.outbox_dir,
      "Folder where the host keeps shared pictures (default: the data folder's outbox)");
  run->add_option("--microphone", o.microphone,
                  "Microphone: the default input, \"tone\" (a synthetic 440 Hz one) or \"none\"");
  run->add_option("--trace-plays", o.trace_plays_file,
                  "Write one JSON line per play that reaches the field to FILE");
  run->add_option("--locale", o.locale,
                  "Culture of dates and times, e.g. de_DE (default: the environment's locale)");

  run->add_option("--samples", o.samples_file,
                  "Write a CSV line of memory and object counts every --sample-every seconds");
  auto* o_sample_every = run->add_option("--sample-every", o.sample_every,
                                         "With --samples: seconds of the run's clock (default 60)");
  run->add_option("--frame-times", o.frame_times_file,
                  "Write a CSV line of each frame's wall milliseconds (benchmarks)");
  run->add_option(
      "--clock-file", o.clock_file,
      "Publish the run's clock in FILE every frame (kiln-feed --clock-file follows it)");

  std::string record;
  run->add_option("--record", record,
                  "Record the whole screen into an MP4: FILE[@START[:SECONDS]] of the run's clock");

  // On a parse error or --help this macro prints the text and returns from Main, so nothing below
  // sees half-parsed options.
  CLI11_PARSE(app, argc, argv);

  // A subcommand converts to true when it was on the command line. These three must return here,
  // since everything below validates and starts a run.
  if (*get) return kiln::host::SettingsGet(store, key);
  if (*set) return kiln::host::SettingsSet(store, key, value, as_text);
  if (*list) return kiln::host::SettingsList(store);

  // Numbers that would never end the run, or end it at once by mistake, are refused.
  auto refuse = [](const char* flag, const std::string& why) {
    std::cerr << "kiln run: " << flag << " " << why << "\n";
    return 2;
  };
  // The Check functions return an empty string for a good value and otherwise the reason to print.
  // The frame rate is checked even when the flag is absent, so the default has to pass CheckFps
  // too.
  if (std::string why = kiln::host::CheckFps(o.fps); !why.empty()) return refuse("--fps", why);
  // Checked only when given, so a default that stands for "no limit set" is not judged as if the
  // user had typed it. The other guarded checks below work the same way.
  if (*o_seconds) {
    if (std::string why = kiln::host::CheckTime(o.seconds); !why.empty()) {
      return refuse("--seconds", why);
    }
  }
  if (*o_dump_every) {
    if (std::string why = kiln::host::CheckTime(o.dump_every); !why.empty()) {
      return refuse("--dump-every", why);
    }
  }
  if (*o_sample_every) {
    // A value of 0 or less is refused even if CheckTime accepts it. In that case why is empty, so
    // the reason is supplied in the call below.
    if (std::string why = kiln::host::CheckTime(o.sample_every);
        !why.empty() || o.sample_every <= 0) {
      return refuse("--sample-every", why.empty() ? "must be above 0" : why);
    }
  }
  if (*o_frames) {
    if (std::string why = kiln::host::CheckFrames(o.frames); !why.empty()) {
      return refuse("--frames", why);
    }
  }

  // Only flags that were given are copied. The rest of these fields stay as RunOptions made them,
  // which keeps "not given" apart from a value of 0 or an empty text.
  if (*o_scene) o.scene_id = scene_id;
  if (*o_game) o.game_id = game_id;
  if (*o_sim) o.enable_sim = sim;
  if (*o_ads) o.enable_ad = ads;
  if (*o_face) o.facepaint_url = facepaint_url;
  if (gles) o.gl_api = engine::render::GlApi::kGles;
  if (desktop_gl) o.gl_api = engine::render::GlApi::kDesktop;
  // Entries are appended in command-line order, and the first malformed one ends the program
  // before anything has started.
  for (const auto& p : presses) {
    kiln::host::RunOptions::Press press;
    if (!kiln::host::ParsePress(p, &press)) {
      std::cerr << "kiln run: --press wants PATH@SECONDS (0 to a week), got " << p << "\n";
      return 2;
    }
    o.presses.push_back(press);
  }
  // An empty text means the flag was absent and leaves the default size alone. ParseScreen is
  // handed the fields of o directly, which does no harm on failure because the program then exits
  // without using them.
  if (!screen.empty() && !kiln::host::ParseScreen(screen, &o.screen_width, &o.screen_height)) {
    std::cerr << "kiln run: --screen wants WIDTHxHEIGHT, got " << screen << "\n";
    return 2;
  }
  for (const auto& s : shots) {
    kiln::host::RunOptions::Screenshot shot;
    if (!kiln::host::ParseScreenshot(s, &shot)) {
      std::cerr << "kiln run: --screenshot wants FILE@SECONDS (0 to a week), got " << s << "\n";
      return 2;
    }
    o.screenshots.push_back(shot);
  }
  // o.record is assigned only for a request that parsed, so without --record it keeps its initial
  // value.
  if (!record.empty()) {
    kiln::host::RecordRequest request;
    if (!kiln::host::ParseRecord(record, &request)) {
      std::cerr << "kiln run: --record wants FILE[@START[:SECONDS]] (0 to a week), got " << record
                << "\n";
      return 2;
    }
    o.record = request;
  }
  for (const auto& t : taps) {
    kiln::host::RunOptions::Tap tap;
    if (!kiln::host::ParseTap(t, &tap)) {
      std::cerr << "kiln run: --tap wants X,Y@SECONDS (0 to a week), got " << t << "\n";
      return 2;
    }
    o.taps.push_back(tap);
  }
  for (const auto& s : sets) {
    // The split is at the first '=', so a value may contain more of them: "a=b=c" sets key "a" to
    // "b=c". Without any '=' the test below stops before Set is called.
    auto eq = s.find('=');
    // Set is a static call that acts at once instead of filling o, so the overrides are in place
    // before Run starts. For a key given twice, the calls come in command-line order.
    if (eq == std::string::npos || !kiln::BuildSettings::Set(s.substr(0, eq), s.substr(eq + 1))) {
      std::cerr << "kiln run: --set wants one of these keys: ";
      // The accepted keys are printed from BuildSettings itself, so this message needs no change
      // when a key is added there.
      for (const auto& k : kiln::BuildSettings::Keys()) std::cerr << k << " ";
      std::cerr << "\n";
      return 2;
    }
  }
  // Installed only after all arguments have passed, so until here Ctrl-C still ends the program in
  // the usual way. It has to come before Run, which opens the display.
  kiln::host::InstallStopSignals();
  return kiln::host::Run(o);
}

}  // namespace

// Main has returned before FinishProcess is called, so its parser, options and other locals are
// already destroyed, and only the exit code is handed on.
int main(int argc, char** argv) { return kiln::core::FinishProcess(Main(argc, argv)); }
