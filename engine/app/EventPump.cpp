/*
 * Drains SDL's event queue and turns each event into calls on the world, its key input, the UI
 * pointer or the screen. Poll hands events to Handle in arrival order. Handle translates keys
 * through KeyOf and sends mouse positions through Pointer, which maps them with the window size
 * last stored by SetWindowSize. A resize must therefore be handled before the mouse events that
 * follow it.
 */
#include "engine/app/EventPump.h"

#include <SDL.h>

#include "engine/app/Screen.h"
#include "engine/core/Input.h"
#include "engine/core/Letterbox.h"
#include "engine/core/World.h"
#include "engine/ui/UiPointer.h"

namespace engine::app {
namespace {

// Returns false and leaves *out unset for an unmapped key, so callers must test the result before
// reading it.
bool KeyOf(SDL_Keycode sym, SDL_Scancode scan, Key* out) {
  if (sym == SDLK_ESCAPE || sym == SDLK_AC_BACK || scan == SDL_SCANCODE_AC_BACK) {
    *out = Key::kBack;
  } else if (sym == SDLK_a) {
    *out = Key::kA;
  } else if (sym == SDLK_d) {
    *out = Key::kD;
  } else {
    return false;
  }
  return true;
}

enum PointerKind { kMove, kDown, kUp };

}  // namespace

void EventPump::Poll() {
  SDL_Event e;
  while (SDL_PollEvent(&e) != 0) Handle(e);
}

void EventPump::Pointer(int kind, float wx, float wy) {
  // The UI pointer is optional; without one, mouse events are dropped.
  if (!pointer_) return;
  float sw = static_cast<float>(Screen::width()), sh = static_cast<float>(Screen::height());
  // Until a size is stored the window counts as screen-sized, which makes the mapping one to one.
  const int ww = window_width_ > 0 ? window_width_ : Screen::width();
  const int wh = window_height_ > 0 ? window_height_ : Screen::height();
  // The window shows the screen scaled into its letterbox; windows count from the top,
  // the screen, like the read-back, from the bottom.
  const Letterbox box = Letterbox::Fit(Screen::width(), Screen::height(), ww, wh);
  // With a 1280x720 screen in a 1920x1080 box at (0, 60), window point (960, 600) becomes (640,
  // 360). Points on the bars fall outside the screen's range and are passed on unclamped.
  Vec2 p{(wx - static_cast<float>(box.x)) * sw / static_cast<float>(box.width),
         sh - (wy - static_cast<float>(box.y)) * sh / static_cast<float>(box.height)};
  if (kind == kMove) pointer_->Move(p);
  if (kind == kDown) pointer_->Down(p);
  if (kind == kUp) pointer_->Up(p);
}

void EventPump::Handle(const SDL_Event& e) {
  Key key;
  switch (e.type) {
    case SDL_QUIT:
      world_.Quit();
      break;
    case SDL_KEYDOWN:
      // A held key makes SDL repeat the key-down event; skipping repeats gives one Press per
      // physical press.
      if (!e.key.repeat && KeyOf(e.key.keysym.sym, e.key.keysym.scancode, &key)) {
        world_.input().Press(key);
      }
      break;
    case SDL_KEYUP:
      if (KeyOf(e.key.keysym.sym, e.key.keysym.scancode, &key)) world_.input().Release(key);
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_MINIMIZED:
          // Pausing sets a flag and keeps no count, so one return event resumes even after both
          // focus loss and minimising.
          world_.SetPaused(true);
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_RESTORED:
          world_.SetPaused(false);
          break;
        case SDL_WINDOWEVENT_LEAVE:
          if (pointer_) pointer_->Leave();
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          // The stored size and the screen are updated first, so the callback already sees the new
          // values.
          SetWindowSize(e.window.data1, e.window.data2);
          Screen::FollowWindow(e.window.data1, e.window.data2);
          if (onWindowResized) onWindowResized(e.window.data1, e.window.data2);
          break;
        default:
          break;
      }
      break;
    // A touch also arrives as a mouse event (SDL's default), so fingers need nothing more.
    case SDL_MOUSEMOTION:
      Pointer(kMove, static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.button == SDL_BUTTON_LEFT) {
        Pointer(kDown, static_cast<float>(e.button.x), static_cast<float>(e.button.y));
      }
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.button == SDL_BUTTON_LEFT) {
        Pointer(kUp, static_cast<float>(e.button.x), static_cast<float>(e.button.y));
      }
      break;
    default:
      break;
  }
}

}  // namespace engine::app
