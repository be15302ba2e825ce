/*
 * Packs small folders into asset bundles, through PackFolder and through the command-line program,
 * and reads the results back with the engine's own bundle reader. A pack leaves two files in the
 * output folder: the bundle itself and a manifest bundle that records the hash and size of the
 * bundles packed there so far. The fixture builds a fresh source folder under /tmp for a test and
 * removes it afterwards. Tests that plant an unacceptable file take it away again before the next
 * case, since a leftover would make the following pack fail for the wrong reason.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <utility>

#include "engine/bundles/AssetBundle.h"
#include "engine/bundles/AtomicFile.h"
#include "engine/bundles/BundleHash.h"
#include "engine/bundles/BundleLimits.h"
#include "engine/bundles/BundleManifest.h"
#include "services/kiln-bundle/BundlePacker.h"

namespace {
namespace fs = std::filesystem;
using engine::bundles::AssetBundle;
using engine::bundles::BundleHash;
using engine::bundles::BundleManifest;
using engine::bundles::ReadWholeFile;
using kilnbundle::PackFolder;

class BundlePackerTest : public ::testing::Test {
 protected:
  // mkdtemp fills in the X's in place, so the pattern has to be a writable array. The two files
  // written here are the whole of the "team" source folder, which is why the tests expect two
  // assets.
  BundlePackerTest() {
    char pattern[] = "/tmp/kiln_bundle_test_XXXXXX";
    if (mkdtemp(pattern)) dir_ = pattern;
    Write("team/assets/Images/UI/headline_bar.png", "picture bytes");
    Write("team/assets/resources/file/hashtags.txt", "#Team");
  }
  // The error_code overload keeps a failed clean-up from throwing out of a destructor.
  ~BundlePackerTest() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // Makes the parent folders and replaces a file that already exists. The stream is a temporary
  // that closes at the end of the statement, so the bytes can be read back on the next line.
  void Write(const std::string& relative, const std::string& text) {
    fs::create_directories((dir_ / relative).parent_path());
    std::ofstream(dir_ / relative, std::ios::binary) << text;
  }
  // The last part of this path is also the file name of the manifest bundle inside it, which is
  // why "Android" is refused as a bundle name.
  fs::path Out() const { return dir_ / "out" / "Android"; }
  // Reads the manifest from disk on each call, so a pointer obtained earlier still shows the state
  // before a later pack. A missing file is turned into empty bytes, and the result is null when
  // the bytes do not load as a bundle.
  std::shared_ptr<BundleManifest> Manifest() const {
    std::string error;
    auto bundle =
        AssetBundle::FromBytes(ReadWholeFile(Out() / "Android").value_or(""), "Android", &error);
    return bundle ? BundleManifest::FromBundle(*bundle, &error) : nullptr;
  }

  fs::path dir_;
};

TEST_F(BundlePackerTest, PacksTheFolderAndRecordsItsVersion) {
  const kilnbundle::PackResult r = PackFolder(dir_ / "team", Out(), "facepaintbundle");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.assets, 2u);
  const std::string bytes = ReadWholeFile(Out() / "facepaintbundle").value_or("");
  // The version is the hash of the finished file, so it can be recomputed from the bytes on disk.
  EXPECT_EQ(r.hash, BundleHash::Of(bytes).ToString());
  EXPECT_EQ(r.bytes, bytes.size());
  std::string error;
  auto bundle = AssetBundle::FromBytes(bytes, "facepaintbundle", &error);
  ASSERT_TRUE(bundle) << error;
  // Asset names are lower-cased paths relative to the source folder: Images/UI/headline_bar.png
  // under assets comes back as assets/images/ui/headline_bar.png.
  EXPECT_EQ(bundle->GetAllAssetNames(),
            (std::vector<std::string>{"assets/images/ui/headline_bar.png",
                                      "assets/resources/file/hashtags.txt"}));
  auto manifest = Manifest();
  ASSERT_TRUE(manifest);
  EXPECT_EQ(manifest->GetAssetBundleHash("facepaintbundle").ToString(), r.hash);
  EXPECT_EQ(manifest->Find("facepaintbundle")->size, bytes.size());

  // A second bundle joins the manifest; changing the first gives it a new version; packing
  // the same files again gives the same one.
  Write("masks/assets/resources/mask1.png", "mask");
  const kilnbundle::PackResult masks = PackFolder(dir_ / "masks", Out(), "maskbundle");
  ASSERT_TRUE(masks.ok) << masks.error;
  Write("team/assets/resources/file/hashtags.txt", "#Team #Again");
  const kilnbundle::PackResult changed = PackFolder(dir_ / "team", Out(), "facepaintbundle");
  ASSERT_TRUE(changed.ok) << changed.error;
  EXPECT_NE(changed.hash, r.hash);
  // Holds as long as nothing that varies between runs, such as the time of packing, gets into the
  // bytes.
  EXPECT_EQ(PackFolder(dir_ / "team", Out(), "facepaintbundle").hash, changed.hash);
  manifest = Manifest();
  ASSERT_TRUE(manifest);
  EXPECT_EQ(manifest->GetAllAssetBundles(),
            (std::vector<std::string>{"facepaintbundle", "maskbundle"}));
  EXPECT_EQ(manifest->GetAssetBundleHash("facepaintbundle").ToString(), changed.hash);
  // The masks entry has to survive the repacking of the other bundle: a pack updates its own entry
  // and keeps the rest.
  EXPECT_EQ(manifest->GetAssetBundleHash("maskbundle").ToString(), masks.hash);
}

TEST_F(BundlePackerTest, RefusesWhatWouldLeaveItsFoldersAndWritesNothing) {
  Write("secret.txt", "outside");
  // The target exists and can be read, so the refusal comes from where the link leads and not from
  // a broken link.
  fs::create_symlink(dir_ / "secret.txt", dir_ / "team" / "assets" / "link.txt");
  kilnbundle::PackResult r = PackFolder(dir_ / "team", Out(), "facepaintbundle");
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find("\"assets/link.txt\" leads outside"), std::string::npos) << r.error;
  EXPECT_FALSE(fs::exists(Out() / "facepaintbundle"));
  EXPECT_FALSE(fs::exists(Out() / "Android"));
  fs::remove(dir_ / "team" / "assets" / "link.txt");
  // This link points at an ancestor of the source folder, so following it would leave the folder
  // and also come round to the link again.
  fs::create_directory_symlink(dir_, dir_ / "team" / "assets" / "up");
  r = PackFolder(dir_ / "team", Out(), "facepaintbundle");
  EXPECT_NE(r.error.find("\"assets/up\" leads outside"), std::string::npos) << r.error;
  fs::remove(dir_ / "team" / "assets" / "up");

  // A path upwards, a path into a subfolder, no name at all, and the name the manifest itself
  // uses.
  for (const char* name : {"../facepaintbundle", "sub/bundle", "", "Android"}) {
    r = PackFolder(dir_ / "team", Out(), name);
    EXPECT_FALSE(r.ok) << name;
  }
  // Two files whose names differ only in letter case would be one asset.
  Write("team/assets/Resources/file/HASHTAGS.txt", "#Other");
  r = PackFolder(dir_ / "team", Out(), "facepaintbundle");
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find("letter case"), std::string::npos) << r.error;
  fs::remove_all(dir_ / "team" / "assets" / "Resources");

  // A damaged manifest is not replaced: the other bundles it lists would be lost.
  fs::create_directories(Out());
  std::ofstream(Out() / "Android") << "damaged";
  r = PackFolder(dir_ / "team", Out(), "facepaintbundle");
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find("damaged"), std::string::npos) << r.error;
  // The old bytes must still be there unchanged after the refusal.
  EXPECT_EQ(ReadWholeFile(Out() / "Android"), "damaged");
}

TEST_F(BundlePackerTest, TheProgramReportsWhatItPackedOrWhyNot) {
  // Without --name the bundle is called after the source folder, here "team". The 2>&1 sends error
  // messages into the same pipe, so popen sees them as well.
  const std::string ok = std::string(KILN_BUNDLE_PROGRAM) + " --source " +
                         (dir_ / "team").string() + " --out " + Out().string() + " 2>&1";
  FILE* p = popen(ok.c_str(), "r");
  ASSERT_TRUE(p);
  char line[512] = {};
  ASSERT_TRUE(fgets(line, sizeof line, p));
  EXPECT_EQ(WEXITSTATUS(pclose(p)), 0);
  // rfind with position 0 tests whether the line starts with the text.
  EXPECT_EQ(std::string(line).rfind("team: 2 assets, ", 0), 0u) << line;
  EXPECT_TRUE(Manifest()->GetAssetBundleHash("team").isValid());

  const std::string bad = std::string(KILN_BUNDLE_PROGRAM) + " --source " +
                          (dir_ / "team").string() + " --out " + Out().string() +
                          " --name ../escape 2>&1";
  p = popen(bad.c_str(), "r");
  ASSERT_TRUE(p);
  ASSERT_TRUE(fgets(line, sizeof line, p));
  EXPECT_EQ(WEXITSTATUS(pclose(p)), 2);
  EXPECT_NE(std::string(line).find("not a plain file name"), std::string::npos) << line;
  // "../escape" taken from out/Android would land in out, so that is where a stray file would
  // show.
  EXPECT_FALSE(fs::exists(Out().parent_path() / "escape"));
}

// The program's first line of output and its exit code.
std::pair<std::string, int> RunProgram(const fs::path& source, const fs::path& out) {
  const std::string cmd = std::string(KILN_BUNDLE_PROGRAM) + " --source '" + source.string() +
                          "' --out '" + out.string() + "' --name facepaintbundle 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return {"", -1};
  // Gathers the output up to its end, so a message is found on whichever line it appears.
  std::string output;
  char buffer[512];
  while (fgets(buffer, sizeof buffer, p)) output += buffer;
  const int status = pclose(p);
  // A program ended by a signal has no exit code and gives -1, which cannot be mistaken for the
  // expected 2.
  return {output, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// Each case spoils the source or output folder in one way, runs the program, expects exit code 2
// with a telling message and no bundle, and then restores the folders.
TEST_F(BundlePackerTest, WhatTheLoaderWouldRefuseOrCannotBeReadEndsTheProgramWithAMessage) {
  using engine::bundles::BundleLimits;
  const fs::path team = dir_ / "team";
  // A file of `bytes` that takes no room on the disk.
  const auto sparse = [&](const std::string& relative, std::uint64_t bytes) {
    // resize_file needs an existing file, so an empty one is written first and then stretched.
    Write(relative, "");
    fs::resize_file(dir_ / relative, bytes);
  };
  // A PNG header announcing one pixel more than the loader decodes.
  const auto wide_png = [&](const std::string& relative) {
    // The length is given because the text contains zero bytes, at which a plain literal would
    // end: 8 bytes of signature, 4 of chunk length and 4 of "IHDR" make 16.
    std::string png("\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR", 16);
    // Width and height go in as four bytes each, highest first: 2049 is 0x801 and becomes 00 00 08
    // 01. The product is 4196352 pixels against a limit of 4194304.
    for (std::uint32_t v : {2049u, 2048u}) {
      for (int shift = 24; shift >= 0; shift -= 8) png += static_cast<char>((v >> shift) & 0xFF);
    }
    png += std::string("\x08\x06\x00\x00\x00\x00\x00\x00\x00", 9);
    Write(relative, png);
  };
  const struct {
    const char* what;
    std::function<void()> make;
    std::string message;
  } cases[] = {
      {"a link loop",
       [&] {
         // The first link is made before its target exists, which symlinks allow; the second
         // closes the loop.
         fs::create_symlink(team / "assets" / "b", team / "assets" / "a");
         fs::create_symlink(team / "assets" / "a", team / "assets" / "b");
       },
       "is a link that leads round in a loop"},
      {"a FIFO among the assets", [&] { mkfifo((team / "assets" / "pipe").c_str(), 0644); },
       "\"assets/pipe\" is a FIFO, not a file"},
      {"the manifest is a folder", [&] { fs::create_directories(Out() / "Android"); },
       "Android is a folder, not a file"},
      {"the manifest is a FIFO",
       [&] {
         // The output folder is absent at the start of a case, because the loop removes it, and
         // mkfifo does not create parents.
         fs::create_directories(Out());
         mkfifo((Out() / "Android").c_str(), 0644);
       },
       "Android is a FIFO, not a file"},
      {"an asset larger than the loader unpacks",
       [&] { sparse("team/assets/big.bin", 70ull << 20); },
       "\"assets/big.bin\" is 73400320 bytes, more than the 67108864 bytes the loader unpacks"},
      {"a sparse file of 6 GB", [&] { sparse("team/assets/huge.bin", 6ull << 30); },
       "\"assets/huge.bin\" is 6442450944 bytes"},
      {"pictures that alone are larger than a bundle the loader downloads",
       [&] {
         // One file of 62914560 bytes stays under the 67108864 allowed for an asset; five make
         // 314572800, over the 268435456 allowed for a bundle, so it is the sum that is refused.
         for (int i = 0; i < 5; ++i)
           sparse("team/assets/p" + std::to_string(i) + ".png", 60ull << 20);
       },
       "more than the 268435456 bytes the loader downloads of a bundle"},
      {"a picture larger than the loader decodes", [&] { wide_png("team/assets/wide.png"); },
       "\"assets/wide.png\" is a picture of 2049x2048, more than the 4194304 pixels"},
  };
  for (const auto& c : cases) {
    c.make();
    const auto [output, code] = RunProgram(team, Out());
    EXPECT_EQ(code, 2) << c.what << "\n" << output;
    EXPECT_NE(output.find(c.message), std::string::npos) << c.what << "\n" << output;
    EXPECT_FALSE(fs::exists(Out() / "facepaintbundle")) << c.what;
    // Put the folders back as they were.
    fs::remove_all(dir_ / "out");
    // Removing a name that does not exist is no error, so one list serves all cases. Links are
    // removed themselves, not followed. A new case that plants a file must add its name here.
    for (const char* extra : {"a", "b", "pipe", "big.bin", "huge.bin", "p0.png", "p1.png", "p2.png",
                              "p3.png", "p4.png", "wide.png"}) {
      fs::remove(team / "assets" / extra);
    }
  }
  // The folder as it was packs again.
  EXPECT_EQ(RunProgram(team, Out()).second, 0);
}

}  // namespace
