/*
 * Checks the length, then turns the digits into channels pair by pair, stopping at the first bad
 * pair and falling back to white.
 */
#include "module/common/HexToColor.h"

#include <string>

#include "engine/core/Log.h"

namespace kiln {

namespace {
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

engine::Color HexToColor(std::string_view hex) {
  float channel[3];
  bool ok = hex.size() == 6;
  for (int i = 0; ok && i < 3; ++i) {
    int hi = HexDigit(hex[2 * i]);
    int lo = HexDigit(hex[2 * i + 1]);
    ok = hi >= 0 && lo >= 0;
    // "80" gives 8 * 16 + 0 = 128, about 0.502; a value made from a -1 digit is dropped, as ok is
    // already false.
    channel[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
  }
  if (!ok) {
    engine::Log("Colour '" + std::string(hex) + "' is not six hexadecimal digits; using white");
    return engine::Color::White();
  }
  return {channel[0], channel[1], channel[2], 1.0f};
}

}  // namespace kiln
