#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "engine/bundles/AssetBundle.h"
#include "engine/bundles/BundleHash.h"
#include "engine/core/Task.h"
#include "engine/net/Options.h"

namespace engine::bundles {

// One bundle fetched through the cache: done with either an error text or a loaded bundle.
// Handles share one operation; it advances whenever it is asked about (a task awaiting it
// asks once per frame). Reading, checking and storing run on a worker thread, the download
// through the engine's asynchronous requests, so no step holds up a frame.
class BundleDownload {
 public:
  struct State;

  // An empty handle reads as a finished operation that failed.
  BundleDownload();
  explicit BundleDownload(std::shared_ptr<State> state);

  bool IsDone() const;
  WaitAwaiter operator co_await() const {
    BundleDownload self = *this;
    return Until([self] { return self.IsDone(); });
  }
  // 0..1: the share of the bundle received (1 once done).
  float Progress() const;
  // Empty unless it failed.
  const std::string& Error() const;
  AssetBundleRef Bundle() const;
  // True when the bundle came from the cache without a download.
  bool FromCache() const;

 private:
  std::shared_ptr<State> state_;
};

// The local store of downloaded bundles, keyed by their address and version hash, under
// $XDG_CACHE_HOME/kiln/bundles/ unless moved. A copy is stored only after its bytes matched
// the hash it was asked for, through a temporary file and a rename; a stored copy is checked
// again whenever it is read, and dropped and fetched anew when damaged.
class BundleCache {
 public:
  // $XDG_CACHE_HOME/kiln/bundles, or ~/.cache/kiln/bundles.
  static std::filesystem::path DefaultFolder();
  // Moves the cache (tests use temporary folders); it has to get ready again.
  static void SetFolder(const std::filesystem::path& folder);
  static std::filesystem::path Folder();

  // The cache opens its folder on a worker (making it, clearing what an interrupted write
  // left) and is usable some frames after it is first asked about.
  static bool ready();

  // Completes with the stored copy when one with this hash is there, otherwise downloads,
  // checks, stores and returns it.
  static BundleDownload LoadFromCacheOrDownload(const std::string& url, const BundleHash& hash,
                                                const net::Options& options = DownloadOptions());
  // Bundles are larger and slower than the feeds: a larger body limit and a longer wait.
  static net::Options DownloadOptions();

  // Where a copy of this address and version is kept (it may not exist).
  static std::filesystem::path FileFor(const std::string& url, const BundleHash& hash);
  static bool IsCached(const std::string& url, const BundleHash& hash);
  // Removes every stored copy; false when the folder cannot be cleared.
  static bool ClearCache();
};

}  // namespace engine::bundles
