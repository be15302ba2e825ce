#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/net/PictureDecoder.h"

namespace {

constexpr std::size_t kMaxPixels = 2048 * 2048;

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
  }
  // Fill bytes before the start marker: the decoder would skip them; a download does not
  // even start as a JPEG then.
  std::string error;
  const std::string filled =
      "\xFF\xFF" + start.substr(1) + std::string("\x00\x13\x00", 3) + std::string(16, '\x20');
  EXPECT_FALSE(engine::net::DecodePicture(filled, kMaxPixels, &error));
  EXPECT_NE(error.find("neither PNG nor JPEG"), std::string::npos) << error;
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
