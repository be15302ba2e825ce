// Hands a frame the user's input: presses, the window's events, taps and the back key.

#include "host/FrameInput.h"

#include "engine/app/Screen.h"
#include "engine/core/World.h"
#include "engine/render/FrameRenderer.h"
#include "host/BackStack.h"
#include "host/DesktopBridge.h"

namespace kiln::host {

// The window's events and the played taps share one pointer, which works on the layout of the
// frame's UI.
FrameInput::FrameInput(const RunOptions& o, engine::World& world,
                       engine::render::FrameRenderer& frame, DesktopBridge& bridge)
    : world_(world),
      frame_(frame),
      bridge_(bridge),
      presses_(o.presses),
      taps_(o.taps),
      pointer_(&frame.ui().layout()),
      events_(world, &pointer_) {}

void FrameInput::ApplyPresses() { presses_.Apply(world_); }

void FrameInput::ApplyPointer() {
  // Only the window's events need an open window; taps play without one.
  if (frame_.is_open()) events_.Poll();
  const int w = engine::app::Screen::width(), h = engine::app::Screen::height();
  for (const TapPlayer::Touch& touch : taps_.Due(world_.time().time, h)) {
    if (touch.kind == TapPlayer::Touch::Kind::kDown) {
      // Moved first, so the press lands at the touch's place.
      pointer_.Move(touch.at);
      pointer_.Down(touch.at);
    } else {
      pointer_.Up(touch.at);
    }
  }
  // Runs last, after this frame's events and taps have reached the pointer.
  pointer_.Update(world_, w, h);
}

void FrameInput::ApplyBackKey() {
  // Scene 0 or 1 lets the key leave; at 2 or -1 nothing happens here.
  if (world_.input().GetKeyDown(engine::Key::kBack) &&
      BackStack::LeavesModule(world_.activeSceneIndex())) {
    bridge_.LeaveByBack();
  }
}

}  // namespace kiln::host
