#pragma once

namespace kiln::panels {

// The room the open statistics panel takes on the right of the screen, as plain numbers:
// what is left of the screen's width is `scale`; the field's camera draws into the left
// `scale` of the screen (the same aspect ratio, so the field only gets smaller), moved down
// so that the header band stays clear of it; boxes beside the field are shrunk by `scale`
// towards the left.
struct StatsRoom {
  float scale = 1;
  // The camera's viewport: x 0, width and height `scale`, bottom edge `viewportY`
  // (fractions of the screen, origin bottom-left).
  float viewportY = 0;

  // `open` runs 0 (closed) to 1 (fully open); `reach` is how far the panel and its button
  // reach in from the right edge and `band` the header band's height, both in pixels.
  static StatsRoom For(float open, float reach, float band, int screen_width, int screen_height);

  // How far open a panel is that slides between +width/2 (closed) and -width/2 (open).
  static float OpenFraction(float anchored_x, float width);
};

}  // namespace kiln::panels
