// The bundle cache's stored copies: whatever a file holds under a version's name, the cache
// either hands out the bundle it is or drops it and asks the network again (here an
// address nothing answers), and ends either way.
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "engine/bundles/BundleCache.h"
#include "engine/core/Log.h"
#include "engine/net/Request.h"

namespace fs = std::filesystem;
using engine::bundles::BundleCache;
using engine::bundles::BundleHash;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fs::path folder = [] {
    engine::SetStderrLogging(false);
    fs::path f = fs::temp_directory_path() / ("kiln_fuzz_cache_" + std::to_string(::getpid()));
    BundleCache::SetFolder(f);
    while (!BundleCache::ready()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return f;
  }();
  (void)folder;
  FuzzedDataProvider in(data, size);
  // Most inputs are stored under their own hash, so the bundle check itself is reached.
  const bool own_hash = in.ConsumeIntegralInRange<int>(0, 7) != 0;
  const std::string bytes = in.ConsumeRemainingBytesAsString();
  const std::string url = "http://127.0.0.1:9/Android/facepaintbundle";
  const BundleHash hash = own_hash ? BundleHash::Of(bytes) : BundleHash::Of("another version");
  const fs::path file = BundleCache::FileFor(url, hash);
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;

  engine::net::Options options = BundleCache::DownloadOptions();
  options.connect_timeout_ms = 200;
  options.total_timeout_ms = 500;
  options.max_body_bytes = 1 << 20;
  auto download = BundleCache::LoadFromCacheOrDownload(url, hash, options);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!download.IsDone()) {
    if (std::chrono::steady_clock::now() > until) std::abort();  // the cache hung
    engine::net::Pump();
    engine::net::AwaitAnswers(0.01);
  }
  if (download.Bundle() ? !download.Error().empty() : download.Error().empty()) std::abort();
  std::error_code ec;
  fs::remove(file, ec);
  return 0;
}
