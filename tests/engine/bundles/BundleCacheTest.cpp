/*
 * These tests run the bundle cache against a loopback HTTP server and a temporary folder, then
 * check the bundle handed out, the files left on disk, the request count and the log. A load goes
 * through Load, which asks the cache for a URL and a hash and lets Finish pump the network until
 * the operation ends. The server answers with served_, or with bundle_ while served_ is empty, so
 * a test changes the remote version by assigning that string between loads. The cache is static
 * and is pointed at a new folder for each test, and tests call WaitReady before their first load.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include "engine/bundles/AtomicFile.h"
#include "engine/bundles/BundleCache.h"
#include "engine/core/Log.h"
#include "engine/net/Request.h"
#include "tests/engine/bundles/BundleFixtures.h"
#include "tests/support/LoopbackServer.h"

namespace {
namespace fs = std::filesystem;
using engine::bundles::BundleCache;
using engine::bundles::BundleDownload;
using engine::bundles::BundleHash;

class BundleCacheTest : public ::testing::Test {
 protected:
  BundleCacheTest() {
    engine::SetStderrLogging(false);
    BundleCache::SetFolder(temp_.path() / "cache");
    bundle_ =
        kiln::test::Pack({{"assets/images/splash/mobile_splash.png", kiln::test::PngBytes(8, 8, 1)},
                          {"assets/resources/file/hashtags.txt", "#One"}});
    // The route has to be registered before the server starts. It reads the strings at request
    // time, which lets a test swap the content later without a new route.
    server_->Get("/Android/facepaintbundle",
                 [this](const httplib::Request&, httplib::Response& res) {
                   // httplib runs handlers on its own threads while the test thread reads the
                   // count, hence the atomic.
                   ++hits_;
                   res.set_content(served_.empty() ? bundle_ : served_, "application/octet-stream");
                 });
    server_.Start();
  }
  ~BundleCacheTest() override { engine::SetStderrLogging(true); }

  // Steps the operation the way frames would, with a deadline against a broken run.
  static void Finish(const BundleDownload& d) {
    // A steady clock keeps the 20 second limit independent of changes to the system time.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!d.IsDone() && std::chrono::steady_clock::now() < until) {
      engine::net::Pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // A fatal assertion returns only from this helper. The calling test goes on, so callers still
    // check the bundle or the error themselves.
    ASSERT_TRUE(d.IsDone());
  }
  static void WaitReady() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // This loop sleeps without pumping the network, so readiness must not depend on frames being
    // stepped.
    while (!BundleCache::ready() && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(BundleCache::ready());
  }
  std::string Url() const { return server_.Url("/Android/facepaintbundle"); }
  // Returns the finished operation whether it succeeded or failed, because several tests want the
  // error.
  BundleDownload Load(const BundleHash& hash) {
    BundleDownload d = BundleCache::LoadFromCacheOrDownload(Url(), hash);
    Finish(d);
    return d;
  }
  std::vector<fs::path> CacheFiles() const {
    std::vector<fs::path> files;
    std::error_code ec;
    // The error-code overloads make a missing folder, or a plain file in its place, give an empty
    // list instead of an exception.
    for (auto it = fs::recursive_directory_iterator(BundleCache::Folder(), ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (it->is_regular_file()) files.push_back(it->path());
    }
    return files;
  }

  kiln::test::TempFolder temp_;
  kiln::test::LoopbackServer server_;
  std::string bundle_;
  std::string served_;
  std::atomic<int> hits_{0};
};

TEST_F(BundleCacheTest, DownloadsOnceThenReadsTheStoredCopy) {
  WaitReady();
  const BundleHash hash = BundleHash::Of(bundle_);
  BundleDownload first = Load(hash);
  ASSERT_EQ(first.Error(), "");
  ASSERT_TRUE(first.Bundle());
  EXPECT_FALSE(first.FromCache());
  EXPECT_EQ(first.Progress(), 1.0f);
  EXPECT_EQ(first.Bundle()->LoadText("assets/resources/file/hashtags.txt"), "#One");
  EXPECT_TRUE(BundleCache::IsCached(Url(), hash));
  // Comparing the whole list also proves that no temporary or extra file stays beside the bundle.
  EXPECT_EQ(CacheFiles(), std::vector<fs::path>{BundleCache::FileFor(Url(), hash)});

  BundleDownload second = Load(hash);
  ASSERT_TRUE(second.Bundle());
  EXPECT_TRUE(second.FromCache());
  // Still one request after two loads, so the second was answered from disk alone.
  EXPECT_EQ(hits_, 1);

  // A new version of the same address is fetched and takes the old one's place.
  served_ = kiln::test::Pack({{"assets/resources/file/hashtags.txt", "#Two"}});
  const BundleHash next = BundleHash::Of(served_);
  BundleDownload third = Load(next);
  ASSERT_TRUE(third.Bundle()) << third.Error();
  EXPECT_EQ(third.Bundle()->LoadText("assets/resources/file/hashtags.txt"), "#Two");
  EXPECT_EQ(hits_, 2);
  // The list holds only the new version's file, which shows that the file for the first hash was
  // removed.
  EXPECT_EQ(CacheFiles(), std::vector<fs::path>{BundleCache::FileFor(Url(), next)});
}

TEST_F(BundleCacheTest, BytesThatDoNotMatchTheHashAreAnErrorAndNeverCached) {
  WaitReady();
  // The server still sends bundle_, whose hash differs from this one, so the transfer succeeds and
  // the check after it fails.
  const BundleHash expected = BundleHash::Of("some other version");
  BundleDownload d = Load(expected);
  EXPECT_FALSE(d.Bundle());
  EXPECT_NE(d.Error().find("does not match its version"), std::string::npos) << d.Error();
  EXPECT_NE(d.Error().find(expected.ToString()), std::string::npos);
  EXPECT_FALSE(BundleCache::IsCached(Url(), expected));
  EXPECT_TRUE(CacheFiles().empty());

  // Matching bytes that are not a zip are refused the same way.
  served_ = "this is not a bundle";
  // The hash is taken from the junk itself, so the version check passes and the refusal has to
  // come from opening the bytes as a bundle.
  BundleDownload junk = Load(BundleHash::Of(served_));
  EXPECT_FALSE(junk.Bundle());
  EXPECT_FALSE(junk.Error().empty());
  EXPECT_TRUE(CacheFiles().empty());

  // Failures of the transfer itself give its error text.
  BundleDownload missing =
      BundleCache::LoadFromCacheOrDownload(server_.Url("/Android/nothing"), BundleHash::Of("x"));
  Finish(missing);
  EXPECT_NE(missing.Error().find("404"), std::string::npos) << missing.Error();
  BundleDownload no_version = BundleCache::LoadFromCacheOrDownload(Url(), BundleHash());
  // An operation without a valid hash is done as soon as it is returned; nothing has pumped the
  // network for it.
  EXPECT_TRUE(no_version.IsDone());
  EXPECT_FALSE(no_version.Error().empty());
}

TEST_F(BundleCacheTest, ADamagedStoredCopyIsDroppedAndFetchedAgain) {
  WaitReady();
  const BundleHash hash = BundleHash::Of(bundle_);
  ASSERT_TRUE(Load(hash).Bundle());
  const fs::path file = BundleCache::FileFor(Url(), hash);
  // Opening with trunc replaces the whole stored file under its final name, bypassing the cache's
  // own way of writing.
  const auto write = [&](const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
  };
  // Each row makes one kind of damage at the stored path and names the text the log must give as
  // the reason.
  struct Damage {
    const char* name;
    std::function<void()> make;
    const char* why;  // what the log says the stored copy is
  };
  const std::vector<Damage> damages = {
      {"truncated", [&] { write("truncated"); }, "does not match its version"},
      {"one byte changed", [&] { write(bundle_.substr(0, bundle_.size() - 1) + "!"); },
       "does not match its version"},
      {"a folder",
       [&] {
         // The folder is not empty, so dropping it takes a recursive removal; a plain remove would
         // fail.
         fs::create_directories(file / "inside");
         std::ofstream(file / "inside" / "x") << "x";
       },
       "is a folder"},
      // Nothing ever writes into it: a reader that opened it plainly would wait for good.
      {"a FIFO", [&] { ASSERT_EQ(mkfifo(file.c_str(), 0644), 0); }, "is a FIFO"},
      // Reading what it points to would never end.
      {"a link to /dev/zero", [&] { fs::create_symlink("/dev/zero", file); }, "is a link"},
      // Sparse: its size costs no disk, and must cost no memory either.
      {"larger than the download limit",
       [&] {
         write(bundle_);
         // 3ull << 30 is 3221225472 bytes, twelve times the limit of 268435456. The unsigned long
         // long is needed because the value does not fit in a 32-bit int.
         fs::resize_file(file, 3ull << 30);
       },
       "more than the limit of 268435456"},
  };
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.name);
    std::error_code ec;
    // Clears the good copy left by the previous round. mkfifo and create_symlink fail when the
    // name is already taken.
    fs::remove_all(file, ec);
    damage.make();
    engine::LogCapture log;
    // The count runs on over all rounds, so each round compares with its own starting value.
    const int before = hits_;
    BundleDownload again = Load(hash);
    ASSERT_TRUE(again.Bundle()) << again.Error();
    EXPECT_FALSE(again.FromCache());
    EXPECT_EQ(hits_, before + 1);
    EXPECT_TRUE(log.Contains(std::string(damage.why))) << damage.why;
    EXPECT_TRUE(log.Contains("; dropped, fetching it again"));
    // symlink_status does not follow links, so a link left in place would be reported as a link
    // and fail here.
    EXPECT_EQ(fs::symlink_status(file).type(), fs::file_type::regular);
    EXPECT_EQ(engine::bundles::ReadWholeFile(file), bundle_);
  }
  // A link's target is never touched.
  EXPECT_TRUE(fs::exists("/dev/zero"));
}

TEST_F(BundleCacheTest, WritesGoThroughATemporaryFileThatAnInterruptedRunLeavesBehind) {
  // What a crash in the middle of a write leaves: a temporary file, never the bundle's name.
  const fs::path folder = BundleCache::Folder() / "0123";
  fs::create_directories(folder);
  const fs::path left =
      folder / (std::string("x.bundle") + engine::bundles::kTemporaryMark + "99-0");
  std::ofstream(left) << "half a bundle";
  // Setting the same folder again makes the cache look through it anew, and the leftover must be
  // gone once it reports ready.
  BundleCache::SetFolder(BundleCache::Folder());  // a new start
  WaitReady();
  EXPECT_FALSE(fs::exists(left));

  const BundleHash hash = BundleHash::Of(bundle_);
  ASSERT_TRUE(Load(hash).Bundle());
  for (const fs::path& f : CacheFiles()) {
    EXPECT_EQ(f.filename().string().find(engine::bundles::kTemporaryMark), std::string::npos) << f;
  }
  // A store that cannot be written still hands out the good bundle.
  fs::remove_all(BundleCache::Folder());
  // With a plain file at this path no folder can be created there, which fails even for a user
  // whom permissions would not stop.
  std::ofstream(BundleCache::Folder()) << "a file where the folder should be";
  engine::LogCapture log;
  BundleDownload unstored = Load(hash);
  EXPECT_TRUE(unstored.Bundle()) << unstored.Error();
  EXPECT_TRUE(log.Contains("Bundle cache: cannot store"));
}

TEST_F(BundleCacheTest, ProgressIsLoggedEveryTenthOnce) {
  WaitReady();
  std::string big = kiln::test::PngBytes(600, 600, 5);  // uncompressed-ish picture data
  for (int i = 0; i < 8; ++i)
    big += kiln::test::PngBytes(300 + i, 300, static_cast<std::uint8_t>(i));
  served_ = kiln::test::Pack(
      {{"assets/big.txt", std::string(3 << 20, 'z') + big}, {"assets/big.png", big}});
  engine::LogCapture log;
  // Load is not used here because progress has to be sampled after each pump.
  BundleDownload d = BundleCache::LoadFromCacheOrDownload(Url(), BundleHash::Of(served_));
  float last = 0;
  bool rising = true;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!d.IsDone() && std::chrono::steady_clock::now() < until) {
    engine::net::Pump();
    const float p = d.Progress();
    // Equal values are allowed, since a pump may bring no new bytes; only a step back or a value
    // above 1 fails.
    rising = rising && p >= last && p <= 1;
    last = p;
  }
  ASSERT_TRUE(d.Bundle()) << d.Error();
  EXPECT_TRUE(rising);
  std::vector<std::string> lines;
  for (const auto& line : log.lines()) {
    // The prefix is 29 characters long. Four more take in "100%" whole, while "10% " keeps the
    // space after it.
    if (line.starts_with("Downloading facepaintbundle: ")) lines.push_back(line.substr(29, 4));
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"10% ", "20% ", "30% ", "40% ", "50% ", "60% ", "70% ",
                                             "80% ", "90% ", "100%"}));
}

}  // namespace
