#include "engine/media/RecordingClock.h"

#include <utility>

#include "engine/audio/AudioClock.h"

namespace engine::media {

RecordingClock::RecordingClock(Source source) : source_(std::move(source)) {
  if (!source_) source_ = [] { return audio::AudioClock::Now(); };
  origin_ = source_();
}

double RecordingClock::Now() const { return source_() - origin_; }

}  // namespace engine::media
