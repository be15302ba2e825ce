#pragma once

#include <functional>

union SDL_Event;

namespace engine {
class World;
namespace ui {
class UiPointer;
}
}  // namespace engine

namespace engine::app {

// Turns the window system's events into the module's input, once per frame before the
// frame's hooks: Escape (or the Android back key) is the back key, A and D are held keys,
// the mouse and fingers drive the UI pointer, losing focus or being minimised pauses the
// world and coming back resumes it, and closing the window quits.
class EventPump {
 public:
  EventPump(World& world, ui::UiPointer* pointer) : world_(world), pointer_(pointer) {}

  // Window pixels -> screen pixels: the window may show the screen scaled.
  void SetWindowSize(int width, int height) {
    window_width_ = width;
    window_height_ = height;
  }

  // Reads every waiting event. Needs SDL's event subsystem.
  void Poll();
  void Handle(const SDL_Event& event);

  // The user resized the window (pixels).
  std::function<void(int, int)> onWindowResized;

 private:
  void Pointer(int kind, float window_x, float window_y);

  World& world_;
  ui::UiPointer* pointer_;
  int window_width_ = 0;
  int window_height_ = 0;
};

}  // namespace engine::app
