#pragma once

// The screen is one of the application's facilities and the module reaches it here. Its
// state is plain data kept in the core, so that drawing, which stands below the
// application, can read the size it draws at.
#include "engine/core/Screen.h"

namespace engine::app {

using ::engine::Screen;
using ::engine::ScreenOrientation;

}  // namespace engine::app
