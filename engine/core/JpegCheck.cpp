#include "engine/core/JpegCheck.h"

#include <cstddef>
#include <cstdint>

namespace engine {
namespace {

constexpr int kMaxCodes = 256;

std::uint8_t At(std::string_view bytes, std::size_t i) {
  return static_cast<std::uint8_t>(bytes[i]);
}

// The tables of one Huffman table segment, `length` bytes from `at`: class and number, 16
// code counts, the values. Tables are read for as long as the segment has bytes left, as
// the decoder reads them, so the last one may reach past the segment's end.
bool TablesFit(std::string_view bytes, std::size_t at, std::size_t length, std::string* why) {
  auto byte = [&](std::size_t i) -> int { return i < bytes.size() ? At(bytes, i) : 0; };
  long long left = static_cast<long long>(length);
  while (left > 0 && at < bytes.size()) {
    int codes = 0;
    for (std::size_t k = 1; k <= 16; ++k) codes += byte(at + k);
    if (codes > kMaxCodes) {
      *why = "a Huffman table lists " + std::to_string(codes) + " codes, more than " +
             std::to_string(kMaxCodes);
      return false;
    }
    at += 17 + static_cast<std::size_t>(codes);
    left -= 17 + codes;
  }
  return true;
}

}  // namespace

bool JpegTablesFit(std::string_view bytes, std::string* why) {
  // The start marker, after as many 0xFF fill bytes as there are, as for any marker.
  std::size_t i = 0;
  while (i < bytes.size() && At(bytes, i) == 0xFF) ++i;
  if (i == 0 || i >= bytes.size() || At(bytes, i) != 0xD8) return true;
  ++i;
  while (i < bytes.size()) {
    // The next marker: fill bytes of 0xFF may come before it.
    if (At(bytes, i) != 0xFF) {
      ++i;
      continue;
    }
    while (i < bytes.size() && At(bytes, i) == 0xFF) ++i;
    if (i >= bytes.size()) break;
    const std::uint8_t marker = At(bytes, i++);
    if (marker == 0xD9) break;  // end of picture
    if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
    if (i + 2 > bytes.size()) break;
    const std::size_t length = (static_cast<std::size_t>(At(bytes, i)) << 8) | At(bytes, i + 1);
    if (length < 2) break;  // the decoder refuses it
    const std::size_t end = i + length;
    if (marker == 0xC4 && !TablesFit(bytes, i + 2, length - 2, why)) return false;
    // After a scan's header come its coded data: the walk looks for the next marker there,
    // where a 0xFF is always followed by 0x00 or a restart marker.
    i = end;
  }
  return true;
}

}  // namespace engine
