#pragma once

// A walk over the segments of a JPEG file that checks what the picture decoder trusts
// without checking:
// - each Huffman table segment lists at most 256 codes, the most a table holds (more would
//   make the decoder write past its tables);
// - every scan uses only tables defined before it: the Huffman tables it decodes with (DC
//   and AC, per component, as a baseline or progressive scan needs them) and the
//   quantisation table of each of its components. The decoder would otherwise read its
//   tables' memory as it was left, and index with what it finds there;
// - the frame is baseline or progressive Huffman coding, the only kinds the decoder reads.

#include <string>
#include <string_view>

namespace engine {

// True for anything that is not a JPEG (the decoder judges it) and for a JPEG whose tables
// fit; false with `why` set for one whose tables do not.
bool JpegTablesFit(std::string_view bytes, std::string* why);

}  // namespace engine
