#pragma once

#include <cstddef>
#include <fstream>
#include <functional>
#include <string>

namespace engine {
class World;
}

namespace kiln::host {

// What a long run holds, written as one CSV line every `every` seconds of the run's clock:
// the process's resident memory and the counts of what a game leaves behind if nothing
// releases it (scene objects, drawn lines, drive-chart markers, head-shot cards, decoded
// pictures, GL textures, running tasks, timed calls and tweens, requests in flight).
class RunSampler {
 public:
  struct Sample {
    double seconds = 0;
    long rss_kb = 0;
    int objects = 0;
    int lines_shown = 0;
    int lines_hidden = 0;
    int markers = 0;
    int cards = 0;
    std::size_t pictures = 0;    // decoded downloads kept for reuse
    std::size_t picture_kb = 0;  // their pixels
    std::size_t built_in = 0;    // pictures of the packaged resources
    std::size_t textures = 0;
    std::size_t tasks = 0;
    std::size_t timers = 0;
    std::size_t tweens = 0;
    int requests = 0;
  };

  static constexpr const char* kHeader =
      "seconds,rss_kb,objects,lines_shown,lines_hidden,markers,cards,pictures,picture_kb,"
      "built_in,textures,tasks,timers,tweens,requests";

  // `textures` tells how many GL textures the screen holds (0 when nothing is drawn).
  RunSampler(std::string file, double every, std::function<std::size_t()> textures);

  // Creates the file with its header line; false with a log line when it cannot be written.
  bool Open();
  // After a frame: writes a line for every sampling time the clock has passed.
  void Update(engine::World& world);

  static Sample Take(engine::World& world, std::size_t textures);
  // VmRSS of /proc/self/status; 0 when it cannot be read.
  static long ResidentKb();
  static std::string Line(const Sample& s);

 private:
  std::string file_;
  double every_;
  std::function<std::size_t()> textures_;
  std::ofstream out_;
  double next_ = 0;
  bool failed_ = false;
};

}  // namespace kiln::host
