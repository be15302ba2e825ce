// A bundle cache damaged between two runs of `kiln run` at the face-paint loader, against a
// kiln-feed serving the sample bundle: the stored copy replaced by something that is not a
// sound bundle file. Each run must get past it (drop it, download the bundle again, open
// the face-paint scene) or end on the loader's error, and end when its time is up.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/integration/tracker/KilnFeedProcess.h"

namespace kiln::test {
namespace {

namespace fs = std::filesystem;

constexpr char kBundleFolder[] = "store/lgx/shared/lgx_zt/Kiln/KilnAssetBundles/";
// The run's own length; a run still going well after it has hung.
constexpr int kRunSeconds = 4;
constexpr int kKillAfterSeconds = 60;

struct RunResult {
  int code = -1;
  double seconds = 0;
  std::string output;
  bool Has(const std::string& text) const { return output.find(text) != std::string::npos; }
};

struct Damage {
  const char* name;
  std::function<void(const fs::path&)> make;
  const char* why;  // what the log says the stored copy is
};

void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

class DamagedCacheTest : public ::testing::TestWithParam<Damage> {
 protected:
  DamagedCacheTest() {
    char pattern[] = "/tmp/kiln_damaged_cache_XXXXXX";
    if (mkdtemp(pattern)) dir_ = pattern;
  }
  ~DamagedCacheTest() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  RunResult RunLoader() {
    const fs::path out = dir_ / "out.txt";
    const std::string command =
        std::string("timeout -s KILL ") + std::to_string(kKillAfterSeconds) + " " + KILN_BIN +
        " run --headless --realtime --no-render --scene-id 0 --seconds " +
        std::to_string(kRunSeconds) + " --settings " + (dir_ / "settings.sqlite").string() +
        " --bundle-cache " + Cache().string() + " --set faceBundleFolder=" + feed_.Base() +
        kBundleFolder + " > " + out.string() + " 2>&1";
    RunResult r;
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(command.c_str());
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream o(out);
    r.output.assign(std::istreambuf_iterator<char>(o), std::istreambuf_iterator<char>());
    return r;
  }
  fs::path Cache() const { return dir_ / "cache"; }
  std::vector<fs::path> Stored() const {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(Cache(), ec)) {
      if (e.path().extension() == ".bundle") files.push_back(e.path());
    }
    return files;
  }

  KilnFeedProcess feed_{{"--bundle-dir", KILN_SAMPLE_BUNDLE_DIR}};
  fs::path dir_;
};

TEST_P(DamagedCacheTest, IsDroppedAndDownloadedAgainAndTheRunEndsOnTime) {
  const RunResult first = RunLoader();
  ASSERT_TRUE(first.Has("Bundle facepaintbundle downloaded")) << first.output;
  const std::vector<fs::path> stored = Stored();
  ASSERT_EQ(stored.size(), 1u) << first.output;
  const fs::path file = stored.front();
  const std::uintmax_t size = fs::file_size(file);
  fs::remove(file);
  GetParam().make(file);

  const RunResult second = RunLoader();
  EXPECT_EQ(second.code, 0) << "killed after " << second.seconds << " s\n" << second.output;
  EXPECT_LT(second.seconds, kRunSeconds + 20) << "the run did not end when its time was up";
  EXPECT_TRUE(second.Has(std::string(GetParam().why) + "; dropped, fetching it again"))
      << second.output;
  EXPECT_TRUE(second.Has("Bundle facepaintbundle downloaded")) << second.output;
  EXPECT_TRUE(second.Has("Loading Next Scene")) << second.output;
  EXPECT_FALSE(second.Has("future")) << second.output;
  // The fresh copy took the damaged one's place.
  EXPECT_EQ(fs::symlink_status(file).type(), fs::file_type::regular);
  EXPECT_EQ(fs::file_size(file), size);

  // And the run after that reads it.
  EXPECT_TRUE(RunLoader().Has("Bundle facepaintbundle read from the cache"));
}

INSTANTIATE_TEST_SUITE_P(
    StoredCopy, DamagedCacheTest,
    ::testing::Values(
        Damage{"Folder", [](const fs::path& f) { fs::create_directories(f / "inside"); },
               "is a folder, not a file"},
        // Nothing ever writes into it: a plain open for reading would wait for good.
        Damage{"Fifo", [](const fs::path& f) { ASSERT_EQ(mkfifo(f.c_str(), 0644), 0); },
               "is a FIFO, not a file"},
        // What it points to never ends.
        Damage{"LinkToDevZero", [](const fs::path& f) { fs::create_symlink("/dev/zero", f); },
               "is a link, not a file"},
        // 3 GiB that take no disk: over the download limit, so never read.
        Damage{"SparseOversized",
               [](const fs::path& f) {
                 std::ofstream(f) << "x";
                 fs::resize_file(f, 3ull << 30);
               },
               "more than the limit of 268435456 bytes"}),
    [](const ::testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kiln::test
