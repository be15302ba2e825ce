#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/render/Display.h"
#include "host/ScreenRecording.h"

namespace kiln::host {

// What `kiln run` was asked to do.
struct RunOptions {
  // Launch settings written to the store before the module starts (only those given).
  std::optional<int> scene_id;
  std::optional<std::string> game_id;
  std::optional<int> enable_sim;
  std::optional<int> enable_ad;
  std::optional<std::string> facepaint_url;

  std::string settings_file;     // empty: the default store
  std::string camera;            // face-tracking camera: a device or a video or picture file
  std::string assets_dir;        // empty: the packaged assets
  std::string bundle_cache_dir;  // empty: $XDG_CACHE_HOME/kiln/bundles

  bool headless = false;
  bool realtime = false;  // headless, but paced by the wall clock
  double seconds = -1;    // stop after this much virtual time
  long long frames = -1;  // stop after this many frames
  double fps = 60;

  std::string dump_file;
  double dump_every = 0;

  struct Press {
    std::string target;  // an object path with a button, or "key:back" / "key:a" / "key:d"
    double at = 0;
  };
  std::vector<Press> presses;

  std::string events_file;
  bool no_host = false;

  // The screen: a window when there is a display (off-screen when not, or headless).
  int screen_width = 1280;
  int screen_height = 720;
  bool no_render = false;  // headless runs that need no pictures skip the GL work
  // --gles / --desktop-gl; neither: KILN_GL, else the build's choice.
  engine::render::GlApi gl_api = engine::render::GlApi::kDefault;
  bool redraw_idle = false;      // draw frames that look like the last one too
  std::string scene_file;        // a layout opened instead of the launch scene
  std::string trace_plays_file;  // empty: no play trace
  std::string locale;            // empty: the environment's

  struct Screenshot {
    std::string file;
    double at = 0;
  };
  std::vector<Screenshot> screenshots;

  // A pointer press and release at screen pixel (x, y), counted from the top-left corner.
  struct Tap {
    float x = 0, y = 0;
    double at = 0;
  };
  std::vector<Tap> taps;

  // Capture: where photos and videos go (empty: the gallery setting, else the user's
  // pictures folder), where the host keeps what is shared with it (empty: the data
  // folder's outbox), and which microphone records ("" the default, "tone", "none").
  std::string gallery_dir;
  std::string outbox_dir;
  std::string microphone;

  // A recording of the whole screen into an MP4 (--record).
  std::optional<RecordRequest> record;

  // Long runs: a CSV line of memory and counts every `sample_every` seconds (--samples), and
  // the virtual clock published for a replaying feed to follow (--clock-file).
  std::string samples_file;
  double sample_every = 60;
  std::string clock_file;
  // One CSV line of wall time per frame (--frame-times).
  std::string frame_times_file;
};

// Runs the module from its launch scene until it quits, the host takes over, or the limit
// is reached. Returns the process exit code.
int Run(const RunOptions& options);

}  // namespace kiln::host
