#pragma once

#include "engine/app/EventPump.h"
#include "engine/ui/UiPointer.h"
#include "host/PressPlayer.h"
#include "host/Runner.h"
#include "host/TapPlayer.h"

namespace engine {
class World;
namespace render {
class FrameRenderer;
}
}  // namespace engine

namespace kiln::host {

class DesktopBridge;

// What a frame of a run starts with from the user's side: the presses of --press, the
// window's events and the taps of --tap played by the pointer against the layout of the
// frame on the screen, and the back key, which the host answers where the module's scene has
// no use for it. The frame loop calls each at its place among the frame's first hooks.
class FrameInput {
 public:
  FrameInput(const RunOptions& o, engine::World& world, engine::render::FrameRenderer& frame,
             DesktopBridge& bridge);
  FrameInput(const FrameInput&) = delete;
  FrameInput& operator=(const FrameInput&) = delete;

  void ApplyPresses();
  void ApplyPointer();
  void ApplyBackKey();

 private:
  engine::World& world_;
  engine::render::FrameRenderer& frame_;
  DesktopBridge& bridge_;
  PressPlayer presses_;
  TapPlayer taps_;
  engine::ui::UiPointer pointer_;
  engine::app::EventPump events_;
};

}  // namespace kiln::host
