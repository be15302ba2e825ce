#pragma once

// Where the replay of a recorded game stands: how many of its rows have happened.
//
// Wall mode: replay time runs at the wall clock times `speed`; row i happens once replay
// time reaches `pregame` plus its due time. Step mode: nothing happens until Step() is
// called, one row per step, so tests see every document change in order. Thread-safe.

#include <chrono>
#include <functional>
#include <mutex>
#include <vector>

namespace kilnfeed {

class ReplayClock {
 public:
  using Now = std::function<double()>;  // seconds, monotonic

  // `due` holds each row's replay time after kick-off, in seconds, not decreasing.
  ReplayClock(bool step_mode, double speed, double pregame, std::vector<double> due,
              Now now = nullptr);

  bool step_mode() const { return step_mode_; }
  double speed() const { return speed_; }
  int rows() const { return static_cast<int>(due_.size()); }
  int Position() const;
  // Step mode: advances by `count` rows (stopping at the end) and returns the position.
  int Step(int count);
  // Moves to `position` (clamped); in wall mode the replay carries on from there.
  int Seek(int position);

  // Row i happens `play_seconds` apart from the previous one plus the game time between.
  static std::vector<double> DueTimes(const std::vector<int>& elapsed, double play_seconds);

 private:
  const bool step_mode_;
  const double speed_;
  const double pregame_;
  const std::vector<double> due_;
  Now now_;
  mutable std::mutex mutex_;
  double start_ = 0;  // wall mode: the wall time at which replay time was 0
  int position_ = 0;  // step mode
};

}  // namespace kilnfeed
