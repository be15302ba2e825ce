/*
 * Packs small folders written to a temporary directory and reads the output back with the engine's
 * own bundle and manifest readers. The fixture supplies a "team" folder with two assets; the tests
 * change it, pack it into Out() and compare the result, the bundle file and the manifest with one
 * another. Most of the checks call PackFolder directly, while the last test runs the command-line
 * program and looks at its first line of output and its exit status.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/bundles/AssetBundle.h"
#include "engine/bundles/AtomicFile.h"
#include "engine/bundles/BundleHash.h"
#include "engine/bundles/BundleManifest.h"
#include "services/kiln-bundle/BundlePacker.h"

namespace {
namespace fs = std::filesystem;
using engine::bundles::AssetBundle;
using engine::bundles::BundleHash;
using engine::bundles::BundleManifest;
using engine::bundles::ReadWholeFile;
using kilnbundle::PackFolder;

// Each test gets a directory of its own, so bundles and manifests from one cannot reach another.
class BundlePackerTest : public ::testing::Test {
 protected:
  BundlePackerTest() {
    // A writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/kiln_bundle_test_XXXXXX";
    if (mkdtemp(pattern)) dir_ = pattern;
    Write("team/assets/Images/UI/headline_bar.png", "picture bytes");
    Write("team/assets/resources/file/hashtags.txt", "#Team");
  }
  ~BundlePackerTest() override {
    std::error_code ec;
    // The error_code overload keeps a failed clean-up from throwing out of the destructor.
    fs::remove_all(dir_, ec);
  }
  // Creates missing parent folders and replaces a file that is already there. The temporary stream
  // closes at the end of the statement, so the text is on disk before anything is packed.
  void Write(const std::string& relative, const std::string& text) {
    fs::create_directories((dir_ / relative).parent_path());
    std::ofstream(dir_ / relative, std::ios::binary) << text;
  }
  // The fixture does not create this folder. Its last part is also the manifest's file name, so
  // the manifest is Out() / "Android".
  fs::path Out() const { return dir_ / "out" / "Android"; }
  // Reads the file anew on each call and returns null when it does not load as a bundle. The
  // result is a snapshot: call again after packing.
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
  // The version is the hash of the finished bundle file, not of the source files.
  EXPECT_EQ(r.hash, BundleHash::Of(bytes).ToString());
  EXPECT_EQ(r.bytes, bytes.size());
  std::string error;
  auto bundle = AssetBundle::FromBytes(bytes, "facepaintbundle", &error);
  ASSERT_TRUE(bundle) << error;
  // Asset names start below the source folder and are in lower case:
  // team/assets/Images/UI/headline_bar.png becomes assets/images/ui/headline_bar.png.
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
  // Holds only if the bundle's bytes depend on nothing but its input, such as no time of packing.
  EXPECT_EQ(PackFolder(dir_ / "team", Out(), "facepaintbundle").hash, changed.hash);
  manifest = Manifest();
  ASSERT_TRUE(manifest);
  EXPECT_EQ(manifest->GetAllAssetBundles(),
            (std::vector<std::string>{"facepaintbundle", "maskbundle"}));
  EXPECT_EQ(manifest->GetAssetBundleHash("facepaintbundle").ToString(), changed.hash);
  // The mask entry has to survive the two later packs of the other bundle.
  EXPECT_EQ(manifest->GetAssetBundleHash("maskbundle").ToString(), masks.hash);
}

TEST_F(BundlePackerTest, RefusesWhatWouldLeaveItsFoldersAndWritesNothing) {
  Write("secret.txt", "outside");
  // The target is in the test's directory but one level above "team", so it is outside the folder
  // being packed.
  fs::create_symlink(dir_ / "secret.txt", dir_ / "team" / "assets" / "link.txt");
  kilnbundle::PackResult r = PackFolder(dir_ / "team", Out(), "facepaintbundle");
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find("\"assets/link.txt\" leads outside"), std::string::npos) << r.error;
  EXPECT_FALSE(fs::exists(Out() / "facepaintbundle"));
  EXPECT_FALSE(fs::exists(Out() / "Android"));
  // Each bad input is taken away again, so that the next refusal can only come from the next case.
  fs::remove(dir_ / "team" / "assets" / "link.txt");
  // The link leads to a directory that contains "team" itself, so a walk that followed it would
  // come round to the link again.
  fs::create_directory_symlink(dir_, dir_ / "team" / "assets" / "up");
  r = PackFolder(dir_ / "team", Out(), "facepaintbundle");
  EXPECT_NE(r.error.find("\"assets/up\" leads outside"), std::string::npos) << r.error;
  fs::remove(dir_ / "team" / "assets" / "up");

  // Two names with a path separator, an empty one, and the manifest's own file name, which a
  // bundle would overwrite.
  for (const char* name : {"../facepaintbundle", "sub/bundle", "", "Android"}) {
    r = PackFolder(dir_ / "team", Out(), name);
    EXPECT_FALSE(r.ok) << name;
  }
  // Two files whose names differ only in letter case would be one asset.
  Write("team/assets/Resources/file/HASHTAGS.txt", "#Other");
  // Both files would be named assets/resources/file/hashtags.txt in the bundle.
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
  EXPECT_EQ(ReadWholeFile(Out() / "Android"), "damaged");
}

TEST_F(BundlePackerTest, TheProgramReportsWhatItPackedOrWhyNot) {
  // Without --name the bundle takes the name of the source folder, "team". popen reads standard
  // output only, so 2>&1 brings error messages into the same pipe.
  const std::string ok = std::string(KILN_BUNDLE_PROGRAM) + " --source " +
                         (dir_ / "team").string() + " --out " + Out().string() + " 2>&1";
  FILE* p = popen(ok.c_str(), "r");
  ASSERT_TRUE(p);
  char line[512] = {};
  ASSERT_TRUE(fgets(line, sizeof line, p));
  EXPECT_EQ(WEXITSTATUS(pclose(p)), 0);
  // rfind from position 0 tests for a prefix; what follows the asset count is left open.
  EXPECT_EQ(std::string(line).rfind("team: 2 assets, ", 0), 0u) << line;
  EXPECT_TRUE(Manifest()->GetAssetBundleHash("team").isValid());

  const std::string bad = std::string(KILN_BUNDLE_PROGRAM) + " --source " +
                          (dir_ / "team").string() + " --out " + Out().string() +
                          " --name ../escape 2>&1";
  p = popen(bad.c_str(), "r");
  ASSERT_TRUE(p);
  ASSERT_TRUE(fgets(line, sizeof line, p));
  // A refusal exits with 2, so a script can tell it from success without reading the text.
  EXPECT_EQ(WEXITSTATUS(pclose(p)), 2);
  EXPECT_NE(std::string(line).find("not a plain file name"), std::string::npos) << line;
  // "../escape" taken from Out() would land beside the Android folder, hence the parent path.
  EXPECT_FALSE(fs::exists(Out().parent_path() / "escape"));
}

}  // namespace
