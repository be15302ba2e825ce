// Turns the --tap presses into the pointer's downs and ups frame by frame.

#include "host/TapPlayer.h"

namespace kiln::host {

TapPlayer::TapPlayer(const std::vector<RunOptions::Tap>& taps) {
  for (const auto& t : taps) taps_.push_back({t, State::kWaiting});
}

std::vector<TapPlayer::Touch> TapPlayer::Due(double now, int height) {
  std::vector<Touch> touches;
  for (auto& [tap, state] : taps_) {
    if (state == State::kDone || tap.at > now + 1e-9) continue;
    const engine::Vec2 at{tap.x, static_cast<float>(height) - tap.y};
    if (state == State::kWaiting) {
      touches.push_back({Touch::Kind::kDown, at});
      state = State::kDown;
    } else {
      touches.push_back({Touch::Kind::kUp, at});
      state = State::kDone;
    }
  }
  return touches;
}

}  // namespace kiln::host
