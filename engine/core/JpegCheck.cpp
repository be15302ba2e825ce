#include "engine/core/JpegCheck.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {
namespace {

constexpr int kMaxCodes = 256;
constexpr int kTables = 4;  // of each kind; the decoder refuses a higher number itself

std::uint8_t At(std::string_view bytes, std::size_t i) {
  return static_cast<std::uint8_t>(bytes[i]);
}

// What the segments so far have defined, as the decoder would hold it.
struct Tables {
  std::array<bool, kTables> dc{}, ac{}, quant{};
  struct Component {
    int id;
    int quant;
  };
  std::vector<Component> frame;  // from the frame header, once it came
  bool has_frame = false;
  bool progressive = false;
};

std::string Hex(int marker) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return std::string("0x") + kDigits[(marker >> 4) & 15] + kDigits[marker & 15];
}

// The tables of one Huffman table segment, `length` bytes from `at`: class and number, 16
// code counts, the values. Tables are read for as long as the segment has bytes left, as
// the decoder reads them, so the last one may reach past the segment's end.
bool HuffmanTablesFit(std::string_view bytes, std::size_t at, std::size_t length, Tables& tables,
                      std::string* why) {
  auto byte = [&](std::size_t i) -> int { return i < bytes.size() ? At(bytes, i) : 0; };
  long long left = static_cast<long long>(length);
  while (left > 0 && at < bytes.size()) {
    const int kind = byte(at) >> 4, number = byte(at) & 15;
    int codes = 0;
    for (std::size_t k = 1; k <= 16; ++k) codes += byte(at + k);
    if (codes > kMaxCodes) {
      *why = "a Huffman table lists " + std::to_string(codes) + " codes, more than " +
             std::to_string(kMaxCodes);
      return false;
    }
    if (number < kTables && kind <= 1) (kind == 0 ? tables.dc : tables.ac)[number] = true;
    at += 17 + static_cast<std::size_t>(codes);
    left -= 17 + codes;
  }
  return true;
}

// A quantisation table segment: precision and number, then 64 values of one or two bytes.
void QuantTables(std::string_view bytes, std::size_t at, std::size_t length, Tables& tables) {
  const std::size_t end = std::min(at + length, bytes.size());
  while (at < end) {
    const int precision = At(bytes, at) >> 4, number = At(bytes, at) & 15;
    if (number < kTables) tables.quant[number] = true;
    at += 1 + (precision ? 128 : 64);
  }
}

// The frame header: precision, height, width, then id, sampling and table per component.
void Frame(std::string_view bytes, std::size_t at, std::size_t length, Tables& tables) {
  const std::size_t end = std::min(at + length, bytes.size());
  if (at + 6 > end) return;
  const int count = At(bytes, at + 5);
  tables.frame.clear();
  for (int c = 0; c < count && at + 6 + 3 * c + 3 <= end; ++c) {
    const std::size_t p = at + 6 + 3 * static_cast<std::size_t>(c);
    tables.frame.push_back({At(bytes, p), At(bytes, p + 2)});
  }
  tables.has_frame = true;
}

// A scan header: its components with their tables, then the spectral selection and the
// successive approximation. What the decoder refuses by itself (a component the frame does
// not have, table numbers over 3, a malformed header) is left to it.
bool ScanTablesDefined(std::string_view bytes, std::size_t at, std::size_t length,
                       const Tables& tables, std::string* why) {
  const std::size_t end = std::min(at + length, bytes.size());
  if (!tables.has_frame || at >= end) return true;
  const int count = At(bytes, at);
  const std::size_t after = at + 1 + 2 * static_cast<std::size_t>(count);
  if (after + 3 > end) return true;
  const int spectral_start = At(bytes, after);
  const int approximation_high = At(bytes, after + 2) >> 4;
  // A baseline scan decodes DC and AC; a progressive one DC in its first DC scan (a
  // refinement reads plain bits) or AC in an AC scan.
  const bool needs_dc = !tables.progressive || (spectral_start == 0 && approximation_high == 0);
  const bool needs_ac = !tables.progressive || spectral_start != 0;
  for (int c = 0; c < count; ++c) {
    const std::size_t p = at + 1 + 2 * static_cast<std::size_t>(c);
    const int id = At(bytes, p), dc = At(bytes, p + 1) >> 4, ac = At(bytes, p + 1) & 15;
    const Tables::Component* component = nullptr;
    for (const auto& f : tables.frame) {
      if (f.id == id) component = &f;
    }
    if (!component || dc >= kTables || ac >= kTables) continue;
    const std::string which = "component " + std::to_string(id);
    if (needs_dc && !tables.dc[dc]) {
      *why = "a scan decodes " + which + " with DC Huffman table " + std::to_string(dc) +
             ", which was never defined";
      return false;
    }
    if (needs_ac && !tables.ac[ac]) {
      *why = "a scan decodes " + which + " with AC Huffman table " + std::to_string(ac) +
             ", which was never defined";
      return false;
    }
    if (component->quant < kTables && !tables.quant[component->quant]) {
      *why = "a scan decodes " + which + " with quantisation table " +
             std::to_string(component->quant) + ", which was never defined";
      return false;
    }
  }
  return true;
}

bool IsFrameMarker(int marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

}  // namespace

bool JpegTablesFit(std::string_view bytes, std::string* why) {
  // The start marker, after as many 0xFF fill bytes as there are, as for any marker.
  std::size_t i = 0;
  while (i < bytes.size() && At(bytes, i) == 0xFF) ++i;
  if (i == 0 || i >= bytes.size() || At(bytes, i) != 0xD8) return true;
  ++i;
  Tables tables;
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
    if (marker == 0xC4 && !HuffmanTablesFit(bytes, i + 2, length - 2, tables, why)) return false;
    if (marker == 0xDB) QuantTables(bytes, i + 2, length - 2, tables);
    if (IsFrameMarker(marker)) {
      if (marker != 0xC0 && marker != 0xC1 && marker != 0xC2) {
        *why = "its frame (marker " + Hex(marker) +
               ") is coded in a way other than baseline or progressive Huffman coding";
        return false;
      }
      tables.progressive = marker == 0xC2;
      Frame(bytes, i + 2, length - 2, tables);
    }
    if (marker == 0xDA && !ScanTablesDefined(bytes, i + 2, length - 2, tables, why)) return false;
    // After a scan's header come its coded data: the walk looks for the next marker there,
    // where a 0xFF is always followed by 0x00 or a restart marker.
    i = end;
  }
  return true;
}

}  // namespace engine
