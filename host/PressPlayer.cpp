// Makes the --press presses at the start of the frames they are due in.

#include "host/PressPlayer.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"

namespace kiln::host {

PressPlayer::PressPlayer(const std::vector<RunOptions::Press>& presses) {
  for (const auto& p : presses) pending_.push_back({p, State::kWaiting});
}

void PressPlayer::Apply(engine::World& world) {
  // Keys go up before new presses are looked at, so a key due again in the very next frame is
  // released and then pressed afresh.
  for (engine::Key k : held_) world.input().Release(k);
  held_.clear();
  for (auto& [press, state] : pending_) {
    // The 1e-9 absorbs floating-point rounding: with the clock at 1.4999999999 a press at 1.5
    // still fires.
    if (state == State::kDone || press.at > world.time().time + 1e-9) continue;
    // Marked before the attempt, so a press that fails is logged once and not tried again every
    // frame.
    state = State::kDone;
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    if (press.target.rfind("key:", 0) != 0) {
      PressButton(world, press.target);
      continue;
    }
    engine::Key key;
    if (!engine::Input::KeyFromName(press.target.substr(4), &key)) {
      engine::Log("--press: unknown key " + press.target.substr(4));
      continue;
    }
    world.input().Press(key);
    held_.push_back(key);
  }
}

void PressPlayer::PressButton(engine::World& world, const std::string& path) {
  engine::GameObject* go = world.FindAnyByPath(path);
  auto* button = go ? go->GetComponent<engine::ui::Button>() : nullptr;
  if (!button) {
    engine::Log("--press: no button at " + path);
  } else if (!button->IsInteractable()) {
    engine::Log("--press: the button at " + path + " is not shown or not interactable");
  } else {
    button->Press();
  }
}

}  // namespace kiln::host
