#pragma once

#include <string>

#include "host/Runner.h"

namespace kiln::host {

// The texts of `kiln run`'s flags that carry a place and a time, read into the options. Each
// gives false when the text is malformed; a time must pass CheckTime.

// "1080x1920" -> 1080, 1920; false when malformed or not positive.
bool ParseScreen(const std::string& text, int* width, int* height);
// "shot.png@1.5" -> {file, at}.
bool ParseScreenshot(const std::string& text, RunOptions::Screenshot* out);
// "640,360@2" -> {x, y, at}.
bool ParseTap(const std::string& text, RunOptions::Tap* out);
// "Canvas/BackButton@1.5" -> {target, at}.
bool ParsePress(const std::string& text, RunOptions::Press* out);

}  // namespace kiln::host
