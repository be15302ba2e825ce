#pragma once

// Small bundles for the tests: packed by the engine's own writer, or written by hand with
// entries the writer would refuse.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <zip.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/bundles/BundleWriter.h"
#include "engine/render/ImageCodec.h"

namespace kiln::test {

// A failure here is recorded without ending the test, and the caller gets an empty string. The map
// supplies the names in sorted order.
inline std::string Pack(const std::map<std::string, std::string>& entries) {
  engine::bundles::BundleWriter writer;
  std::string error;
  for (const auto& [name, bytes] : entries) EXPECT_TRUE(writer.Add(name, bytes, &error)) << error;
  auto bytes = writer.Write(&error);
  EXPECT_TRUE(bytes) << error;
  return bytes.value_or("");
}

// A zip whose entry names are taken as they are, in this order; `stored` keeps the bytes
// as they are rather than deflated.
inline std::string RawZip(const std::vector<std::pair<std::string, std::string>>& entries,
                          bool stored = false) {
  zip_error_t err;
  zip_error_init(&err);
  zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &err);
  zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, &err);
  zip_source_keep(target);
  for (const auto& [name, bytes] : entries) {
    zip_source_t* data = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
    const zip_int64_t index = zip_file_add(archive, name.c_str(), data, ZIP_FL_ENC_RAW);
    if (stored)
      zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
  }
  zip_close(archive);
  zip_source_open(target);
  zip_source_seek(target, 0, SEEK_END);
  std::string out(static_cast<std::size_t>(zip_source_tell(target)), '\0');
  zip_source_seek(target, 0, SEEK_SET);
  zip_source_read(target, out.data(), out.size());
  zip_source_close(target);
  zip_source_free(target);
  zip_error_fini(&err);
  return out;
}

inline std::string PngBytes(int w, int h, std::uint8_t red) {
  engine::Picture p(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      std::uint8_t* px = p.Pixel(x, y);
      px[0] = red;
      px[3] = 255;
    }
  }
  auto png = engine::render::EncodePng(p);
  return std::string(png.begin(), png.end());
}

class TempFolder {
 public:
  TempFolder() {
    // mkdtemp fills in the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/kiln_bundles_XXXXXX";
    if (mkdtemp(pattern)) path_ = pattern;
  }
  ~TempFolder() {
    // The error code keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace kiln::test
