#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kiln::host {

// What `kiln run` was asked to do.
struct RunOptions {
  // Launch settings written to the store before the module starts (only those given).
  std::optional<int> scene_id;
  std::optional<std::string> game_id;
  std::optional<int> enable_sim;
  std::optional<int> enable_ad;
  std::optional<std::string> facepaint_url;

  std::string settings_file;  // empty: the default store
  std::string assets_dir;     // empty: the packaged assets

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
};

// "Canvas/BackButton@1.5" -> {target, at}; false when malformed.
bool ParsePress(const std::string& text, RunOptions::Press* out);

// Runs the module from its launch scene until it quits, the host takes over, or the limit
// is reached. Returns the process exit code.
int Run(const RunOptions& options);

}  // namespace kiln::host
