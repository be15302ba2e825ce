#pragma once

#include <functional>

namespace engine::media {

// The time stamps of one recording, in seconds from when the clock was made. By default it
// is the sound clock (AudioClock): the monotonic wall clock, or the run's virtual clock in a
// run that steps one, so that picture and sound are timed on one clock either way. A caller
// may hand in another source (the screen recording follows the run's clock).
class RecordingClock {
 public:
  using Source = std::function<double()>;  // seconds, any origin
  explicit RecordingClock(Source source = nullptr);
  double Now() const;
  // A time of the sound clock as a time of this recording (default source only).
  double FromSoundClock(double seconds) const { return seconds - origin_; }
  // Moves the start back by less than a frame of `fps` so that `seconds` (on the sound
  // clock) falls on a frame's slot: a camera that gives pictures at the video's rate then
  // has each of them where its slot is, not anywhere up to half a frame from it. Only
  // before anything was stamped on this clock.
  void AlignToFrame(double seconds, int fps);

 private:
  Source source_;
  double origin_ = 0;
};

}  // namespace engine::media
