/*
 * Turns the virtual clock into wall-clock deadlines by adding it to a movable origin, which shifts
 * forward when frames lag too far.
 */
#include "host/FramePacer.h"

#include <cstdio>
#include <string>

#include "engine/core/Log.h"

namespace kiln::host {

FramePacer::Clock::time_point FramePacer::Due(double virtual_time, Clock::time_point now) {
  using Seconds = std::chrono::duration<double>;
  auto due = origin_ + std::chrono::duration_cast<Clock::duration>(Seconds(virtual_time));
  const double behind = Seconds(now - due).count();
  if (behind <= kMaxLagSeconds) return due;
  // With a virtual time of 10 s and 12 s since the origin, behind is 2 and skip 1.75, so the
  // returned time is now minus 0.25 s.
  const double skip = behind - kMaxLagSeconds;
  origin_ += std::chrono::duration_cast<Clock::duration>(Seconds(skip));
  skipped_ += skip;
  if (skip >= kLoggedSkipSeconds) {
    char text[128];
    std::snprintf(text, sizeof text,
                  "Frames fell %.2f s behind the wall clock; %.2f s of it is skipped", behind,
                  skip);
    engine::Log(text);
  }
  return origin_ + std::chrono::duration_cast<Clock::duration>(Seconds(virtual_time));
}

}  // namespace kiln::host
