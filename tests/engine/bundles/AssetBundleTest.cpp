/*
 * Checks asset bundles, which are zip archives held in memory, from packing to loading. Pack
 * builds ordinary bundles, while RawZip builds archives whose entry names need not follow the
 * rules; FromBytes opens either and gives nothing plus an error text when it cannot. The tests
 * then load pictures, text and meshes by name, and cover refused names, damaged bytes, hashes and
 * the memory limit for pictures. The bytes held by pictures are counted in a static total, so the
 * limit test needs it to be zero at its start.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/bundles/AssetBundle.h"
#include "engine/bundles/BundleHash.h"
#include "engine/bundles/BundleLimits.h"
#include "engine/core/Log.h"
#include "tests/engine/bundles/BundleFixtures.h"

namespace {
using engine::bundles::AssetBundle;
using engine::bundles::BundleHash;
using kiln::test::Pack;
using kiln::test::PngBytes;
using kiln::test::RawZip;

TEST(AssetBundleTest, NamesAreLowerCaseAndLookUpsIgnoreLetterCase) {
  std::string error;
  auto bundle = AssetBundle::FromBytes(
      Pack({{"Assets/Images/UI/Headline_Bar.png", PngBytes(4, 2, 200)},
            {"assets/resources/file/hashtags.txt", "\xEF\xBB\xBF#Team #GameDay\n"},
            {"assets/models/cube.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"}}),
      "facepaintbundle", &error);
  ASSERT_TRUE(bundle) << error;
  // Names come back in lower case and in alphabetical order, whatever order the entries were given
  // in.
  EXPECT_EQ(bundle->GetAllAssetNames(),
            (std::vector<std::string>{"assets/images/ui/headline_bar.png", "assets/models/cube.obj",
                                      "assets/resources/file/hashtags.txt"}));
  for (const char* path : {"assets/Images/ui/headline_bar.png", "ASSETS/IMAGES/UI/HEADLINE_BAR.PNG",
                           "assets/images/ui/headline_bar.png"}) {
    EXPECT_TRUE(bundle->Contains(path)) << path;
    engine::ui::Sprite sprite = bundle->LoadSprite(path);
    ASSERT_TRUE(sprite.picture) << path;
    // A sprite is named after its file, without the folders and the extension, in lower case like
    // the bundle's names.
    EXPECT_EQ(sprite.name, "headline_bar");
    EXPECT_EQ(sprite.picture->width, 4);
    // The last pixel of the 4x2 picture carries the value given to PngBytes.
    EXPECT_EQ(sprite.picture->Pixel(3, 1)[0], 200);
  }
  // The entry starts with the three bytes of a UTF-8 byte order mark, and loading leaves them out.
  EXPECT_EQ(bundle->LoadText("assets/resources/file/HASHTAGS.txt"), "#Team #GameDay\n");
  auto mesh = bundle->LoadMesh("assets/models/cube.obj");
  ASSERT_TRUE(mesh);
  // The one face names three corners, which gives three indices.
  EXPECT_EQ(mesh->indices.size(), 3u);

  // A picture in use is handed out again rather than decoded anew; one let go of is
  // decoded again when asked for.
  engine::PictureRef first = bundle->LoadTexture("assets/images/ui/headline_bar.png");
  EXPECT_EQ(bundle->LoadTexture("ASSETS/images/ui/headline_bar.png"), first);
  first.reset();
  EXPECT_TRUE(bundle->LoadTexture("assets/images/ui/headline_bar.png"));

  // Preloaded pictures are decoded on a worker and taken over by the next load.
  bundle->PreloadTextures({"Assets/Images/UI/Headline_Bar.png", "assets/missing.png"}).wait();
  // The preload was waited for, so its result is ready. The missing name in the same request did
  // not keep this picture from loading.
  const engine::PictureRef preloaded = bundle->LoadTexture("assets/images/ui/headline_bar.png");
  ASSERT_TRUE(preloaded);
  // A sprite shares the picture a texture load gave out, even when its path is written in another
  // case.
  EXPECT_EQ(bundle->LoadSprite("ASSETS/images/ui/headline_bar.png").picture, preloaded);
  EXPECT_EQ(preloaded->name, "headline_bar");

  // What the bundle does not hold, or holds as something else, loads as nothing.
  EXPECT_FALSE(bundle->Contains("assets/images/ui/missing.png"));
  EXPECT_TRUE(bundle->LoadSprite("assets/images/ui/missing.png").empty());
  EXPECT_FALSE(bundle->LoadTexture("assets/resources/file/hashtags.txt"));
  EXPECT_FALSE(bundle->LoadMesh("assets/images/ui/headline_bar.png"));
  EXPECT_FALSE(bundle->LoadText("assets/images"));
}

TEST(AssetBundleTest, EntriesThatWouldLeaveTheBundleAreRefused) {
  engine::LogCapture log;
  std::string error;
  // Six names climb out, are absolute, or use a backslash, a drive letter or a dot segment. Each
  // is left out on its own, and the bundle still opens with the rest.
  auto bundle = AssetBundle::FromBytes(RawZip({{"../outside.txt", "x"},
                                               {"/etc/passwd", "x"},
                                               {"assets/../../up.txt", "x"},
                                               {"assets\\win.txt", "x"},
                                               {"C:/drive.txt", "x"},
                                               {"assets/./dot.txt", "x"},
                                               {"assets/ok.txt", "fine"},
                                               {"Assets/OK.txt", "second copy"}}),
                                       "hostile", &error);
  ASSERT_TRUE(bundle) << error;
  EXPECT_EQ(bundle->GetAllAssetNames(), std::vector<std::string>{"assets/ok.txt"});
  // The last two entries differ only in letter case, so they are one name and the first one is
  // kept.
  EXPECT_EQ(bundle->LoadText("assets/ok.txt"), "fine");
  EXPECT_FALSE(bundle->Contains("../outside.txt"));
  EXPECT_TRUE(log.Contains("\"../outside.txt\" would leave the bundle"));
  EXPECT_TRUE(log.Contains("repeats another name"));

  // Packing applies the same rules as opening, so a bad name already fails when it is added.
  engine::bundles::BundleWriter writer;
  for (const char* name : {"../x", "/x", "a/../x", "a//x", ""}) {
    EXPECT_FALSE(writer.Add(name, "x", &error)) << name;
  }
  // The names are compared without regard to case, so this one blocks the next.
  EXPECT_TRUE(writer.Add("A/x", "x", &error));
  EXPECT_FALSE(writer.Add("a/X", "x", &error)) << "same name in another case";
}

TEST(AssetBundleTest, DamagedBytesAreNotABundle) {
  std::string good = Pack({{"assets/a.txt", std::string(5000, 'a')}});
  std::string error;
  EXPECT_FALSE(AssetBundle::FromBytes("not a zip at all", "x", &error));
  EXPECT_FALSE(error.empty());
  // A zip keeps its directory at the end, so half of the file has none.
  EXPECT_FALSE(AssetBundle::FromBytes(good.substr(0, good.size() / 2), "x", &error));
  // A flipped byte inside the deflated data: the bundle opens but that asset does not load.
  std::string flipped = good;
  flipped[60] = static_cast<char>(flipped[60] ^ 0x55);
  auto bundle = AssetBundle::FromBytes(flipped, "x", &error);
  // Refusing the whole bundle is an accepted outcome as well, so the asset is checked only if the
  // bundle opened.
  if (bundle) {
    EXPECT_FALSE(bundle->LoadText("assets/a.txt"));
  }
  // A stored entry with one byte changed: sizes and structure hold, only its checksum
  // tells, and it must be refused like any other damage.
  engine::LogCapture log;
  const std::string text = "a line of text kept as it is";
  // Stored means not compressed, so the text stands in the archive as it is and can be found and
  // changed in place.
  std::string stored = RawZip({{"assets/b.txt", text}}, /*stored=*/true);
  const std::size_t at = stored.find(text);
  // Writing at npos would be out of bounds, so the test must stop if the text is not found.
  ASSERT_NE(at, std::string::npos);
  stored[at] = 'A';
  bundle = AssetBundle::FromBytes(stored, "x", &error);
  ASSERT_TRUE(bundle) << error;
  EXPECT_FALSE(bundle->LoadText("assets/b.txt"));
  EXPECT_TRUE(log.Contains("\"assets/b.txt\" is damaged"));
}

TEST(AssetBundleTest, PackingIsDeterministicAndTheHashIsTheBytesSha256) {
  const std::map<std::string, std::string> entries = {{"b.txt", "bee"},
                                                      {"a.png", PngBytes(2, 2, 9)}};
  // The hash covers the whole archive, so equal content only gets an equal hash if packing it
  // twice gives the same bytes.
  const std::string first = Pack(entries), second = Pack(entries);
  EXPECT_EQ(first, second);
  // The widely published SHA-256 of "abc", which ties the result to the standard and not just to
  // this code.
  EXPECT_EQ(BundleHash::Of("abc").ToString(),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  const BundleHash h = BundleHash::Of(first);
  EXPECT_EQ(BundleHash::Parse(h.ToString()), h);
  EXPECT_EQ(BundleHash::Parse("BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"),
            BundleHash::Of("abc"));
  // Nothing, too few digits, and the right length with letters that are not hexadecimal.
  for (const char* bad :
       {"", "ba78", "zz7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"}) {
    EXPECT_FALSE(BundleHash::Parse(bad)) << bad;
  }
  EXPECT_FALSE(BundleHash().isValid());
}

TEST(AssetBundleTest, PicturesInUseStayWithinTheirMemoryLimit) {
  using engine::bundles::BundleLimits;
  // Pictures of 1024x1024, as many as the limit holds and one more.
  constexpr std::size_t kPictureBytes = 1024 * 1024 * 4;
  // The division rounds down, so `fit` pictures stay within the limit and one more always exceeds
  // it.
  const std::size_t fit = BundleLimits::kMaxKeptPictureBytes / kPictureBytes;
  ASSERT_GE(fit, 2u);
  const std::string picture = PngBytes(1024, 1024, 7);
  // 2049 * 2048 is 4196352 pixels, 2048 more than the 4194304 allowed for one picture.
  std::map<std::string, std::string> entries = {{"assets/wide.png", PngBytes(2049, 2048, 7)}};
  for (std::size_t i = 0; i <= fit; ++i) entries["assets/p" + std::to_string(i) + ".png"] = picture;
  std::string error;
  auto bundle = AssetBundle::FromBytes(Pack(entries), "bomb", &error);
  ASSERT_TRUE(bundle) << error;
  // The sums below count from zero, so a picture still held from another test would spoil them.
  ASSERT_EQ(AssetBundle::KeptPictureBytes(), 0u);
  engine::LogCapture log;
  // Holding the references keeps the pictures in use; without them their share would be given back
  // and the limit never reached.
  std::vector<engine::PictureRef> held;
  for (std::size_t i = 0; i < fit; ++i) {
    held.push_back(bundle->LoadTexture("assets/p" + std::to_string(i) + ".png"));
    ASSERT_TRUE(held.back()) << i;
  }
  EXPECT_EQ(AssetBundle::KeptPictureBytes(), fit * kPictureBytes);
  // The next is refused from its header, and stays refused without being unpacked again.
  const std::string last = "assets/p" + std::to_string(fit) + ".png";
  EXPECT_FALSE(bundle->LoadTexture(last));
  EXPECT_FALSE(bundle->LoadTexture(last));
  EXPECT_FALSE(bundle->LoadTexture("assets/wide.png"));
  int refusals = 0;
  bool over_pixels = false;
  for (const std::string& line : log.lines()) {
    // The comparison binds tighter than +=, so each matching line adds 1.
    refusals += line.find("\"" + last +
                          "\" (1024x1024) is not decoded: the bundle pictures in use "
                          "already take") != std::string::npos;
    over_pixels =
        over_pixels || line.find("2049x2048 is more than 4194304 pixels") != std::string::npos;
  }
  // The picture was asked for twice but reported once.
  EXPECT_EQ(refusals, 1);
  EXPECT_TRUE(over_pixels);

  // Letting go of a picture gives its share back, also through a preload nobody took.
  held.front().reset();
  EXPECT_EQ(AssetBundle::KeptPictureBytes(), (fit - 1) * kPictureBytes);
  bundle->PreloadTextures({"assets/p0.png"}).wait();
  // A preloaded picture counts towards the total even before a load takes it.
  EXPECT_EQ(AssetBundle::KeptPictureBytes(), fit * kPictureBytes);
  // The waiting preload holds p0's share and the vector holds the others, so both must go before
  // the total is zero.
  bundle->DropPreloaded();
  held.clear();
  EXPECT_EQ(AssetBundle::KeptPictureBytes(), 0u);
}

}  // namespace
