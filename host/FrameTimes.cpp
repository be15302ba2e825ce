/*
 * Writes one CSV row per frame to a file that Open empties first, each row timed from the latest
 * Begin to the End that writes it.
 */
#include "host/FrameTimes.h"

#include <cstdio>

namespace kiln::host {

bool FrameTimes::Open() {
  out_.open(file_, std::ios::trunc);
  if (!out_) return false;
  out_ << kHeader << '\n';
  return true;
}

void FrameTimes::End(std::int64_t frame, double seconds, bool drawn, int scene) {
  // Without an open, working stream the row is dropped silently.
  if (!out_) return;
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_).count();
  const double monotonic = std::chrono::duration<double>(start_.time_since_epoch()).count();
  char line[128];
  std::snprintf(line, sizeof line, "%lld,%.4f,%.6f,%.3f,%d,%d\n", static_cast<long long>(frame),
                seconds, monotonic, ms, drawn ? 1 : 0, scene);
  out_ << line;
}

}  // namespace kiln::host
