/*
 * Times are differences from an origin read once at construction; AlignToFrame moves only that
 * origin.
 */
#include "engine/media/RecordingClock.h"

#include <cmath>
#include <utility>

#include "engine/audio/AudioClock.h"

namespace engine::media {

RecordingClock::RecordingClock(Source source) : source_(std::move(source)) {
  if (!source_) source_ = [] { return audio::AudioClock::Now(); };
  origin_ = source_();
}

double RecordingClock::Now() const { return source_() - origin_; }

void RecordingClock::AlignToFrame(double seconds, int fps) {
  if (fps <= 0 || !std::isfinite(seconds)) return;
  // Origin 10, seconds 10.17, fps 10: -1.7 floors to -2, origin becomes 9.97, slot 2.
  const double frames = (origin_ - seconds) * fps;
  origin_ -= (frames - std::floor(frames)) / fps;
}

}  // namespace engine::media
