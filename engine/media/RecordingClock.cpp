/*
 * Measures seconds since construction, from the given source minus its first reading (12.5 after a
 * start at 10 gives 2.5) or from the steady clock.
 */
#include "engine/media/RecordingClock.h"

#include <utility>

namespace engine::media {

RecordingClock::RecordingClock(Source source)
    : source_(std::move(source)), start_(std::chrono::steady_clock::now()) {
  if (source_) origin_ = source_();
}

double RecordingClock::Now() const {
  if (source_) return source_() - origin_;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

}  // namespace engine::media
