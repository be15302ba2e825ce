/*
 * Checks what lands on disk when pictures and media files are saved to the gallery: names,
 * contents, permission bits, refused albums and the asynchronous save. The fixture points
 * GallerySaver's static folder setting into a temporary folder before a test and clears it
 * afterwards, so the tests share that setting rather than an object. Saving hands back a path that
 * is tested as a truth value first, then used to read the file back.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/media/GallerySaver.h"
#include "engine/render/ImageCodec.h"
#include "tests/engine/media/MediaTestSupport.h"

namespace {

namespace fs = std::filesystem;
using engine::media::GallerySaver;
using kiln::test::TempFolder;

std::vector<std::uint8_t> Bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class GallerySaverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::SetStderrLogging(false);
    GallerySaver::SetFolder(dir_.path / "Gallery" / "Kiln");
  }
  // Runs before dir_ is destroyed, so the setting is cleared before the folder it points into is
  // removed.
  void TearDown() override { GallerySaver::SetFolder({}); }
  std::vector<fs::path> Files() const {
    std::vector<fs::path> out;
    // Walks the whole tree, so a stray file in an album or beside "Kiln" counts too. The iterator
    // throws if "Gallery" does not exist, so call this only after a save.
    for (const auto& e : fs::recursive_directory_iterator(dir_.path / "Gallery")) {
      if (e.is_regular_file()) out.push_back(e.path());
    }
    return out;
  }
  TempFolder dir_;
};

TEST_F(GallerySaverTest, PicturesArePngFilesWithNewNamesThatNeverReplaceOthers) {
  engine::Picture p(6, 4);
  for (auto& v : p.rgba) v = 200;
  std::set<fs::path> names;
  for (int i = 0; i < 3; ++i) {
    auto saved = GallerySaver::SavePicture(p, "");
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->parent_path(), dir_.path / "Gallery" / "Kiln");
    EXPECT_EQ(saved->extension(), ".png");
    // Equal paths collapse in the set, so a reused name would leave fewer than three entries.
    names.insert(*saved);
    auto decoded = engine::render::DecodeImage(Bytes(*saved));
    ASSERT_TRUE(decoded.picture);
    EXPECT_EQ(decoded.picture->width, 6);
    EXPECT_EQ(decoded.picture->height, 4);
  }
  EXPECT_EQ(names.size(), 3u) << "same second, three names";
  EXPECT_EQ(Files().size(), 3u) << "no temporary file is left behind";
}

TEST_F(GallerySaverTest, MediaFilesAreCopiedOrMovedIntoTheGallery) {
  fs::path video = dir_.path / "clip.mp4";
  std::ofstream(video, std::ios::binary) << "not really a video";
  auto copied = GallerySaver::SaveMedia(video, "", true);
  ASSERT_TRUE(copied);
  EXPECT_TRUE(fs::exists(video));
  EXPECT_EQ(copied->extension(), ".mp4");
  EXPECT_EQ(Bytes(*copied), Bytes(video));
  // With false as the last argument the source goes away, so the copy has to be tested first.
  auto moved = GallerySaver::SaveMedia(video, "Team", false);
  ASSERT_TRUE(moved);
  EXPECT_FALSE(fs::exists(video));
  EXPECT_EQ(moved->parent_path().filename(), "Team");
  EXPECT_FALSE(GallerySaver::SaveMedia(dir_.path / "missing.mp4", "", true));
}

// A photo or video is an ordinary file of the user's: the mode follows the umask, as a
// file the user made would, not the private mode of the temporary file it was written as.
TEST_F(GallerySaverTest, SavedFilesGetTheModeTheUmaskGives) {
  fs::path video = dir_.path / "clip.mp4";
  std::ofstream(video, std::ios::binary) << "bytes";
  engine::Picture p(2, 2);
  const mode_t before = ::umask(022);
  // Ordinary files start from 0666 less the mask: 0666 with 022 taken off is 0644, with 027 it is
  // 0640.
  for (const auto& [mask, want] :
       {std::pair{mode_t{022}, fs::perms(0644)}, std::pair{mode_t{027}, fs::perms(0640)}}) {
    ::umask(mask);
    // The video is copied, not moved, because the second mask needs it again.
    for (const auto& saved :
         {GallerySaver::SaveMedia(video, "", true), GallerySaver::SavePicture(p, "")}) {
      ASSERT_TRUE(saved);
      EXPECT_EQ(fs::status(*saved).permissions() & fs::perms::all, want) << saved->string();
    }
  }
  ::umask(before);
}

TEST_F(GallerySaverTest, AlbumsThatWouldLeaveTheGalleryAreRefused) {
  engine::Picture p(2, 2);
  // Two of these climb out with "..", "a/b" nests a folder, and "." is the gallery folder itself
  // rather than an album in it.
  for (const char* album : {"..", "../x", "a/b", "."}) {
    EXPECT_FALSE(GallerySaver::SavePicture(p, album)) << album;
  }
  EXPECT_FALSE(GallerySaver::SavePicture(engine::Picture(), ""));
  EXPECT_FALSE(fs::exists(dir_.path / "x"));
}

TEST_F(GallerySaverTest, SavingOffTheMainThreadReportsOnTheMainThread) {
  engine::Picture p(3, 3);
  fs::path got;
  bool called = false;
  GallerySaver::SavePictureAsync(p, "", [&](fs::path path) {
    got = path;
    called = true;
  });
  // The callback runs inside Drain on this thread, so plain locals are enough. The wait ends after
  // about 2 s: 200 rounds of 10 ms.
  for (int i = 0; i < 200 && !called; ++i) {
    usleep(10'000);
    engine::MainThreadQueue::Drain();
  }
  ASSERT_TRUE(called);
  EXPECT_TRUE(fs::exists(got));
}

}  // namespace
