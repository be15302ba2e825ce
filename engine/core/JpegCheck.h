#pragma once

// A walk over the segments of a JPEG file that checks what the picture decoder trusts
// without checking: each Huffman table segment must list at most 256 codes, the most a
// table holds. A table that lists more would make the decoder write past its tables.

#include <string>
#include <string_view>

namespace engine {

// True for anything that is not a JPEG (the decoder judges it) and for a JPEG whose
// Huffman tables fit; false with `why` set for one whose tables do not.
bool JpegTablesFit(std::string_view bytes, std::string* why);

}  // namespace engine
