#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/core/JpegCheck.h"
#include "engine/net/PictureDecoder.h"

namespace {

constexpr std::size_t kMaxPixels = 2048 * 2048;

// A segment: its marker, its length, its bytes.
std::string Segment(int marker, const std::string& payload) {
  const std::size_t length = payload.size() + 2;
  return std::string{'\xFF', static_cast<char>(marker), static_cast<char>(length >> 8),
                     static_cast<char>(length & 0xFF)} +
         payload;
}
std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += static_cast<char>(v);
  return out;
}
// One Huffman table of class `kind` (0 DC, 1 AC) and `number`: one code of one bit.
std::string HuffmanTable(int kind, int number) {
  return Segment(0xC4, Bytes({kind << 4 | number, 1}) + std::string(15, '\0') + Bytes({0}));
}
std::string QuantTable(int number) { return Segment(0xDB, Bytes({number}) + std::string(64, 1)); }
// A frame of one component, id 1, of 8x8 pixels, with quantisation table `quant`.
std::string Frame(int marker, int quant) {
  return Segment(marker, Bytes({8, 0, 8, 0, 8, 1, 1, 0x11, quant}));
}
// A scan of component 1 with these tables, spectral selection and approximation.
std::string Scan(int dc, int ac, int start, int end, int approximation) {
  return Segment(0xDA, Bytes({1, 1, dc << 4 | ac, start, end, approximation})) +
         std::string(4, '\0');
}
const std::string kStart = "\xFF\xD8", kEnd = "\xFF\xD9";

TEST(JpegTablesTest, TableListingMoreCodesThanItHoldsIsRefused) {
  const std::string start = "\xFF\xD8\xFF\xC4";
  const std::string cases[] = {
      // One table of 16 x 32 = 512 codes.
      start + std::string("\x00\x13\x00", 3) + std::string(16, '\x20'),
      // An empty table, then two bytes left in the segment: the decoder reads a second
      // table there, whose counts run on past the segment's end.
      start + std::string("\x00\x15", 2) + std::string(18, '\x00') + std::string(16, '\x20'),
  };
  for (const std::string& jpeg : cases) {
    std::string error;
    EXPECT_FALSE(engine::net::DecodePicture(jpeg, kMaxPixels, &error));
    EXPECT_NE(error.find("Huffman table lists 512 codes"), std::string::npos) << error;
    // Reading the size alone builds those tables too.
    int width = 0, height = 0;
    EXPECT_FALSE(engine::net::PictureSize(jpeg, &width, &height));
  }
  // Fill bytes before the start marker: the decoder would skip them; a download does not
  // even start as a JPEG then.
  std::string error;
  const std::string filled =
      "\xFF\xFF" + start.substr(1) + std::string("\x00\x13\x00", 3) + std::string(16, '\x20');
  EXPECT_FALSE(engine::net::DecodePicture(filled, kMaxPixels, &error));
  EXPECT_NE(error.find("neither PNG nor JPEG"), std::string::npos) << error;
}

TEST(JpegTablesTest, ScansMayOnlyUseTablesDefinedBeforeThem) {
  const std::string tables = QuantTable(0) + HuffmanTable(0, 0) + HuffmanTable(1, 0);
  const std::string baseline = Frame(0xC0, 0), progressive = Frame(0xC2, 0);
  const struct {
    const char* what;
    std::string jpeg;
    std::string refusal;  // empty: the check lets it through
  } cases[] = {
      {"baseline, every table defined", kStart + tables + baseline + Scan(0, 0, 0, 63, 0) + kEnd,
       ""},
      {"baseline, DC table 1 never defined",
       kStart + tables + baseline + Scan(1, 0, 0, 63, 0) + kEnd, "DC Huffman table 1"},
      {"baseline, AC table 2 never defined",
       kStart + tables + baseline + Scan(0, 2, 0, 63, 0) + kEnd, "AC Huffman table 2"},
      {"baseline, no AC table at all",
       kStart + QuantTable(0) + HuffmanTable(0, 0) + baseline + Scan(0, 0, 0, 63, 0) + kEnd,
       "AC Huffman table 0"},
      {"quantisation table 1 never defined",
       kStart + tables + Frame(0xC0, 1) + Scan(0, 0, 0, 63, 0) + kEnd, "quantisation table 1"},
      {"a table defined only after the scan that uses it",
       kStart + QuantTable(0) + HuffmanTable(1, 0) + baseline + Scan(0, 0, 0, 63, 0) +
           HuffmanTable(0, 0) + kEnd,
       "DC Huffman table 0"},
      {"progressive first DC scan without its DC table",
       kStart + QuantTable(0) + HuffmanTable(1, 0) + progressive + Scan(0, 0, 0, 0, 0) + kEnd,
       "DC Huffman table 0"},
      {"progressive DC refinement reads no table",
       kStart + QuantTable(0) + HuffmanTable(0, 0) + progressive + Scan(0, 0, 0, 0, 0) +
           Scan(3, 3, 0, 0, 0x10) + kEnd,
       ""},
      {"progressive AC scan with a table defined between scans",
       kStart + QuantTable(0) + HuffmanTable(0, 0) + progressive + Scan(0, 0, 0, 0, 0) +
           HuffmanTable(1, 1) + Scan(3, 1, 1, 63, 0) + kEnd,
       ""},
      {"progressive AC scan without its AC table",
       kStart + tables + progressive + Scan(0, 0, 0, 0, 0) + Scan(0, 1, 1, 63, 0) + kEnd,
       "AC Huffman table 1"},
      {"arithmetic coding", kStart + tables + Frame(0xC9, 0) + Scan(0, 0, 0, 63, 0) + kEnd,
       "marker 0xC9"},
  };
  for (const auto& c : cases) {
    std::string why;
    EXPECT_EQ(engine::JpegTablesFit(c.jpeg, &why), c.refusal.empty()) << c.what << ": " << why;
    EXPECT_NE(why.find(c.refusal), std::string::npos) << c.what << ": " << why;
    if (!c.refusal.empty()) {
      // The decoder never sees it.
      std::string error;
      EXPECT_FALSE(engine::net::DecodePicture(c.jpeg, kMaxPixels, &error)) << c.what;
      EXPECT_NE(error.find(c.refusal), std::string::npos) << c.what << ": " << error;
    }
  }
}

// A PNG chunk announcing more bytes than the body has is refused before the decoder makes
// room for them; one that fits, and bytes after the end chunk, are fine.
TEST(JpegTablesTest, PngChunksMustFitInTheBody) {
  std::ifstream in(std::string(KILN_PICTURE_SEEDS) + "/rgb8.png", std::ios::binary);
  const std::string png((std::istreambuf_iterator<char>(in)), {});
  ASSERT_GT(png.size(), 33u);
  const std::size_t after_header = 33;  // signature and IHDR chunk
  const struct {
    const char* what;
    std::string body;
    bool decodes;
  } cases[] = {
      {"as it is", png, true},
      {"bytes after the end chunk", png + "trailing", true},
      {"an IDAT chunk announcing 1 GiB",
       png.substr(0, after_header) + std::string("\x40\x00\x00\x00IDAT\x78\x9c", 10) +
           png.substr(after_header),
       false},
      {"cut inside its last chunk", png.substr(0, png.size() - 20), false},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_EQ(engine::net::DecodePicture(c.body, kMaxPixels, &error) != nullptr, c.decodes)
        << c.what << ": " << error;
    if (!c.decodes) {
      EXPECT_NE(error.find("a PNG chunk announces"), std::string::npos) << c.what << ": " << error;
    }
  }
}

TEST(JpegTablesTest, EveryKindOfPngAndJpegStillDecodes) {
  // Baseline and progressive JPEGs (tables between scans), restart markers, each PNG kind.
  int decoded = 0;
  for (const auto& entry : std::filesystem::directory_iterator(KILN_PICTURE_SEEDS)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string body((std::istreambuf_iterator<char>(in)), {});
    std::string error;
    auto picture = engine::net::DecodePicture(body, kMaxPixels, &error);
    EXPECT_TRUE(picture) << entry.path() << ": " << error;
    decoded += picture != nullptr;
  }
  EXPECT_GE(decoded, 17);
}

}  // namespace
