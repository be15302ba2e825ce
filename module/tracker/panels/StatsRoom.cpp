#include "module/tracker/panels/StatsRoom.h"

#include <algorithm>

namespace kiln::panels {

StatsRoom StatsRoom::For(float open, float reach, float band, int screen_width, int screen_height) {
  StatsRoom room;
  if (screen_width <= 0 || screen_height <= 0) return room;
  open = std::clamp(open, 0.0f, 1.0f);
  const float w = static_cast<float>(screen_width);
  const float h = static_cast<float>(screen_height);
  room.scale = std::clamp(1 - open * reach / w, 0.1f, 1.0f);
  // The field is framed below the band on the whole screen; shrunk, its band shrinks too,
  // so the picture moves down by what the band lost.
  const float drop = std::clamp(band / h, 0.0f, 1.0f) * (1 - room.scale);
  room.viewportY = 1 - room.scale - drop;
  return room;
}

float StatsRoom::OpenFraction(float anchored_x, float width) {
  if (width <= 0) return anchored_x < 0 ? 1.0f : 0.0f;
  return std::clamp((width / 2 - anchored_x) / width, 0.0f, 1.0f);
}

}  // namespace kiln::panels
