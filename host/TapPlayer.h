#pragma once

#include <cstddef>
#include <vector>

#include "engine/core/Math.h"
#include "host/Runner.h"

namespace kiln::host {

// The pointer taps of --tap, as a finger would make them: down on the first frame whose time
// has come, up on the next one, at the same screen pixel.
class TapPlayer {
 public:
  enum class State { kWaiting, kDown, kDone };

  // What the pointer does at the start of a frame, in screen pixels with the origin at the
  // bottom left (taps are given from the top left).
  struct Touch {
    enum class Kind { kDown, kUp };
    Kind kind;
    engine::Vec2 at;
  };

  explicit TapPlayer(const std::vector<RunOptions::Tap>& taps);

  // At the start of a frame at run time `now` on a screen `height` pixels high: what the
  // pointer does in this frame, in the order the taps were given.
  std::vector<Touch> Due(double now, int height);

  State state(std::size_t tap) const { return taps_[tap].second; }

 private:
  std::vector<std::pair<RunOptions::Tap, State>> taps_;
};

}  // namespace kiln::host
