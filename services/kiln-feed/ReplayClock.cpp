/*
 * Turns elapsed time, or a plain counter in step mode, into a number of rows. Nothing ticks in
 * wall mode: Position computes its answer from start_ on each call, and Seek works by rewriting
 * start_.
 */
#include "services/kiln-feed/ReplayClock.h"

#include <algorithm>

namespace kilnfeed {

ReplayClock::ReplayClock(bool step_mode, double speed, double pregame, std::vector<double> due,
                         Now now)
    : step_mode_(step_mode),
      speed_(speed > 0 ? speed : 1.0),
      pregame_(std::max(0.0, pregame)),
      due_(std::move(due)),
      now_(now ? std::move(now) : Now([] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
      })) {
  start_ = now_();
}

int ReplayClock::Position() const {
  std::lock_guard lock(mutex_);
  if (step_mode_) return position_;
  const double replay = (now_() - start_) * speed_ - pregame_;
  if (replay < 0) return 0;
  // Counts the due times at or below `replay`: with 0, 40, 85 and replay 40 the position is 2.
  return static_cast<int>(std::upper_bound(due_.begin(), due_.end(), replay) - due_.begin());
}

int ReplayClock::Step(int count) {
  std::lock_guard lock(mutex_);
  position_ = std::clamp(position_ + std::max(0, count), 0, rows());
  return position_;
}

int ReplayClock::Seek(int position) {
  position = std::clamp(position, 0, rows());
  std::lock_guard lock(mutex_);
  position_ = position;
  if (!step_mode_) {
    // Replay time just past the due time of the last row that has happened.
    const double replay = position == 0 ? -pregame_ : due_[position - 1];
    // Inverts the formula in Position: with replay 40, pregame 10 and speed 2, start_ lies 25
    // seconds back.
    start_ = now_() - (replay + pregame_) / speed_;
  }
  return position;
}

std::vector<double> ReplayClock::DueTimes(const std::vector<int>& elapsed, double play_seconds) {
  std::vector<double> due;
  due.reserve(elapsed.size());
  for (std::size_t i = 0; i < elapsed.size(); ++i) {
    // Elapsed 0, 30, 30 with 5 play seconds gives 0, 35, 40.
    due.push_back(elapsed[i] + play_seconds * static_cast<double>(i));
  }
  return due;
}

}  // namespace kilnfeed
