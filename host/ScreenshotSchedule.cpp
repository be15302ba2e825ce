// Takes the --screenshot pictures when their times come.

#include "host/ScreenshotSchedule.h"

#include "engine/core/Log.h"

namespace kiln::host {

// Each shot starts as waiting, in the order given, so the index passed to state() is the shot's
// place in that list.
ScreenshotSchedule::ScreenshotSchedule(const std::vector<RunOptions::Screenshot>& shots,
                                       std::function<bool(const std::string&)> take,
                                       std::function<double()> now)
    : take_(std::move(take)), now_(std::move(now)) {
  for (const auto& s : shots) shots_.push_back({s, State::kWaiting});
}

void ScreenshotSchedule::AfterStep() {
  const double now = now_();
  for (auto& [shot, state] : shots_) {
    // The 1e-9 absorbs rounding in the clock: a shot at 1 s is taken when now reads 0.9999999999.
    // A failed shot leaves kWaiting too, so it is not tried again.
    if (state != State::kWaiting || now + 1e-9 < shot.at) continue;
    state = take_(shot.file) ? State::kTaken : State::kFailed;
  }
}

bool ScreenshotSchedule::Finish() {
  bool written = true;
  for (const auto& [shot, state] : shots_) {
    if (state == State::kWaiting) {
      engine::Log("Screenshot " + shot.file + " not taken: the run ended first");
    }
    if (state == State::kFailed) written = false;
  }
  return written;
}

}  // namespace kiln::host
