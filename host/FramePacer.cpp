#include "host/FramePacer.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/core/Log.h"

namespace kiln::host {

namespace {
using Seconds = std::chrono::duration<double>;

FramePacer::Clock::duration Length(double seconds) {
  return std::chrono::duration_cast<FramePacer::Clock::duration>(Seconds(seconds));
}
}  // namespace

FramePacer::FramePacer(Clock::time_point start, double interval)
    : last_(start - Length(interval)), due_(start) {}

double FramePacer::BeginFrame(Clock::time_point now, double interval) {
  const double elapsed = std::max(0.0, Seconds(now - last_).count());
  last_ = now;
  // A frame a whole interval late or more starts the grid again from here, so the frames
  // after it keep their spacing instead of running at once to catch up.
  if (now - due_ >= Length(interval)) due_ = now;
  due_ += Length(interval);
  if (elapsed <= kMaxDeltaSeconds) return elapsed;
  const double loss = elapsed - kMaxDeltaSeconds;
  lost_ += loss;
  if (loss >= kLoggedLossSeconds) {
    char text[128];
    std::snprintf(text, sizeof text,
                  "A frame took %.2f s of wall time; the scene's clock moves on %.2f s of it",
                  elapsed, kMaxDeltaSeconds);
    engine::Log(text);
  }
  return kMaxDeltaSeconds;
}

}  // namespace kiln::host
