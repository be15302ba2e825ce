#pragma once

#include <vector>

#include "engine/core/Input.h"
#include "host/Runner.h"

namespace engine {
class World;
}

namespace kiln::host {

// The presses of --press, each on the first frame whose time has come: a button found by its
// object path is pressed once, a key ("key:back") is held for that one frame.
class PressPlayer {
 public:
  enum class State { kWaiting, kDone };

  explicit PressPlayer(const std::vector<RunOptions::Press>& presses);

  // At the start of a frame: releases the keys held since the last one, then makes the
  // presses that are due. A press that finds no key, no button or one that cannot be pressed
  // says so in a log line and is done all the same.
  void Apply(engine::World& world);

  State state(std::size_t press) const { return pending_[press].second; }

 private:
  void PressButton(engine::World& world, const std::string& path);

  std::vector<std::pair<RunOptions::Press, State>> pending_;
  std::vector<engine::Key> held_;
};

}  // namespace kiln::host
