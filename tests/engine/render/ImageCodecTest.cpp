/*
 * Checks the image codec through pictures made in memory: PNG encoding and decoding, refusal of
 * broken input, writing to disk and DXT block compression. Most tests encode a gradient and either
 * decode it again to compare bytes, or damage the encoded bytes and expect no picture back. Only
 * the file test touches the disk, in a temporary folder it removes at the end.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Log.h"
#include "engine/render/ImageCodec.h"

namespace engine::render {
namespace {

// Both sides must be at least 2, as the ramps divide by w - 1 and h - 1. Red rises with x and
// green with y, so swapped or shifted rows and columns show up in a comparison: at width 37, red
// is 0, 7, 14 and so on up to 255.
Picture Gradient(int w, int h, bool alpha) {
  Picture p(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* px = p.Pixel(x, y);
      px[0] = static_cast<std::uint8_t>(x * 255 / (w - 1));
      px[1] = static_cast<std::uint8_t>(y * 255 / (h - 1));
      px[2] = 77;
      px[3] = alpha ? static_cast<std::uint8_t>((x + y) % 256) : 255;
    }
  p.alpha = alpha;
  return p;
}

TEST(ImageCodec, PngRoundTripKeepsPixels) {
  for (bool alpha : {true, false}) {
    Picture p = Gradient(37, 21, alpha);
    std::vector<std::uint8_t> png = EncodePng(p);
    ASSERT_FALSE(png.empty());
    DecodedImage d = DecodePng(png);
    ASSERT_TRUE(d.picture) << d.error;
    EXPECT_EQ(d.picture->width, 37);
    EXPECT_EQ(d.picture->height, 21);
    EXPECT_EQ(d.picture->alpha, alpha);
    EXPECT_FALSE(d.picture->bottom_up);
    // With alpha on, the pixel at (0, 0) has alpha 0 but blue 77, so this also demands that the
    // colour of see-through pixels survives.
    EXPECT_EQ(d.picture->rgba, p.rgba) << "alpha " << alpha;
  }
}

TEST(ImageCodec, BottomUpPicturesAreWrittenTopRowFirst) {
  Picture p = Gradient(8, 6, false);
  Picture turned = p;
  // Only the storage order changes, along with the flag that records it; the encoder has to undo
  // it for the decoded rows to equal those of p.
  FlipRows(turned);
  EXPECT_TRUE(turned.bottom_up);
  DecodedImage d = DecodePng(EncodePng(turned));
  ASSERT_TRUE(d.picture);
  EXPECT_EQ(d.picture->rgba, p.rgba);
}

TEST(ImageCodec, BadBytesFailWithAReason) {
  const std::vector<std::uint8_t> cases[] = {
      {},
      {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'},
  };
  for (const auto& bytes : cases) {
    DecodedImage d = DecodeImage(bytes);
    EXPECT_FALSE(d.picture);
    EXPECT_FALSE(d.error.empty());
  }
  // A real PNG cut short.
  std::vector<std::uint8_t> png = EncodePng(Gradient(64, 64, true));
  // The start of the file is still a valid PNG, so the failure has to come from the missing pixel
  // data.
  png.resize(png.size() / 2);
  EXPECT_FALSE(DecodeImage(png).picture);
  // A header claiming a picture far larger than any texture.
  std::vector<std::uint8_t> huge = EncodePng(Gradient(4, 4, false));
  // The width is big-endian in bytes 16 to 19, and 0x4e20 is 20000. The chunk's checksum is left
  // as it was, so the size has to be refused before a checksum mismatch is reported.
  huge[18] = 0x4e;  // width 20000 in the IHDR chunk
  huge[19] = 0x20;
  DecodedImage d = DecodeImage(huge);
  EXPECT_FALSE(d.picture);
  EXPECT_NE(d.error.find("not accepted"), std::string::npos) << d.error;
  EXPECT_TRUE(EncodePng(Picture()).empty());
}

TEST(ImageCodec, JpegHuffmanTableListingTooManyCodesIsRefused) {
  // A JPEG start and one table segment that lists 16 x 32 = 512 codes, twice what it holds.
  std::vector<std::uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xC4, 0x00, 0x13, 0x00};
  jpeg.insert(jpeg.end(), 16, 0x20);
  DecodedImage d = DecodeImage(jpeg);
  EXPECT_FALSE(d.picture);
  EXPECT_NE(d.error.find("Huffman table lists 512 codes"), std::string::npos) << d.error;
}

TEST(ImageCodec, WritePngReplacesTheFileOrLeavesItAlone) {
  const auto dir = std::filesystem::temp_directory_path() / "kiln_render_png_test";
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "shot.png").string();
  ASSERT_TRUE(WritePng(path, Gradient(4, 4, false)));
  const auto size = std::filesystem::file_size(path);
  LogCapture log;
  EXPECT_FALSE(WritePng(path, Picture()));  // nothing to encode: the old file stays
  EXPECT_EQ(std::filesystem::file_size(path), size);
  // The parent folder does not exist; the write has to fail without creating it.
  EXPECT_FALSE(WritePng((dir / "missing" / "shot.png").string(), Gradient(4, 4, false)));
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
  std::filesystem::remove_all(dir);
}

TEST(ImageCodec, DxtBlocksCoverOddSizesInTextureOrder) {
  Picture p(6, 5);  // 2 x 2 blocks
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) {
      std::uint8_t* px = p.Pixel(x, y);
      px[0] = y == 0 ? 255 : 0;  // top row red, the rest black
      px[3] = 255;
    }
  p.alpha = false;
  // Sides round up to whole 4 by 4 blocks, so 6 by 5 takes 2 by 2. Without alpha a block is 8
  // bytes.
  DxtImage d = CompressDxt(p, false);
  EXPECT_EQ(d.width, 6);
  EXPECT_FALSE(d.alpha);
  ASSERT_EQ(d.blocks.size(), 4u * 8u);
  // The first blocks hold the bottom rows (black); the top row's red is in the last ones.
  auto colour0 = [&](int block) { return d.blocks[block * 8] | (d.blocks[block * 8 + 1] << 8); };
  EXPECT_EQ(colour0(0), 0);
  EXPECT_NE(colour0(2) | colour0(3), 0);
  p.alpha = true;
  // Blocks with alpha are 16 bytes, 8 for alpha and 8 for colour.
  EXPECT_EQ(CompressDxt(p, true).blocks.size(), 4u * 16u);
  EXPECT_TRUE(CompressDxt(Picture(), false).blocks.empty());
}

}  // namespace
}  // namespace engine::render
