/*
 * Passes text to and from SDL's clipboard when its video is up, and otherwise relies on a
 * mutex-guarded copy in the process.
 */
#include "engine/media/Clipboard.h"

#include <SDL.h>

#include <mutex>

#include "engine/core/Log.h"

namespace engine::media {

namespace {
std::mutex g_mutex;
std::string g_local;
}  // namespace

void Clipboard::SetText(const std::string& text) {
  {
    std::lock_guard lock(g_mutex);
    // Stored even when SDL is up, so GetText still has the text once video shuts down.
    g_local = text;
  }
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
  if (SDL_SetClipboardText(text.c_str()) != 0) {
    Log(std::string("Clipboard: the text could not be set: ") + SDL_GetError());
  }
}

std::string Clipboard::GetText() {
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
    char* text = SDL_GetClipboardText();
    if (text) {
      std::string out = text;
      SDL_free(text);
      return out;
    }
  }
  std::lock_guard lock(g_mutex);
  return g_local;
}

}  // namespace engine::media
