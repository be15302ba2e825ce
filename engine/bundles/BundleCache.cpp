/*
 * Fetches a bundle by address and version hash, from the local store if a matching copy is there
 * and over the network otherwise. LoadFromCacheOrDownload starts ReadStored on a worker and
 * returns a handle; from then on State::Step, run by IsDone and Progress, moves the operation
 * through reading, downloading and checking to done. Workers pass their results back as an
 * Outcome, and Finish turns the last one into the handle's bundle or error. The cache folder is
 * process-wide state behind one mutex.
 */
#include "engine/bundles/BundleCache.h"

#include <chrono>
#include <cstdlib>
#include <future>
#include <mutex>
#include <vector>

#include "engine/bundles/AtomicFile.h"
#include "engine/bundles/BundleLimits.h"
#include "engine/core/Log.h"
#include "engine/core/PendingWork.h"
#include "engine/core/UserFolders.h"
#include "engine/net/Request.h"

namespace engine::bundles {
namespace fs = std::filesystem;

namespace {

struct CacheState {
  // Guards the fields below. They are touched under it for moments only; the folder itself is
  // prepared on a worker without it.
  std::mutex mutex;
  fs::path folder;
  bool folder_set = false;
  std::shared_future<void> preparing;
  bool started = false;
};

CacheState& Cache() {
  static CacheState state;
  return state;
}

fs::path CurrentFolder() {
  CacheState& c = Cache();
  std::lock_guard<std::mutex> lock(c.mutex);
  if (!c.folder_set) {
    c.folder = BundleCache::DefaultFolder();
    c.folder_set = true;
  }
  return c.folder;
}

void Prepare(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    Log("Bundle cache: cannot make " + folder.string() + ": " + ec.message());
    return;
  }
  // Temporary files are only left by a write that was cut short; they are never a bundle.
  for (auto it = fs::recursive_directory_iterator(folder, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (it->path().filename().string().find(kTemporaryMark) != std::string::npos) {
      std::error_code rm;
      fs::remove(it->path(), rm);
    }
  }
}

bool Ready(std::shared_future<void>& f) {
  // A future without a worker behind it, as after SetFolder, counts as not ready; the zero wait
  // only polls.
  return f.valid() && f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

std::string LastSegment(const std::string& url) {
  // Query and fragment go first, so a slash inside them is not taken for a path step:
  // "/packs/ui.bundle?from=a/b" gives "ui.bundle".
  std::string path = url.substr(0, url.find_first_of("?#"));
  while (!path.empty() && path.back() == '/') path.pop_back();
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// What a worker hands back; its log lines are written on the main thread.
struct Outcome {
  AssetBundleRef bundle;
  std::string error;
  std::vector<std::string> log;
};

// An absent file gives an empty outcome without a log line, the plain cache miss. A copy that is
// unreadable, has another hash or does not open is removed and the reason logged; Step downloads
// in both cases.
Outcome ReadStored(const fs::path& file, const BundleHash& hash, const std::string& name) {
  Outcome out;
  std::error_code ec;
  if (!fs::exists(file, ec)) return out;
  std::optional<std::string> bytes = ReadWholeFile(file);
  std::string why;
  if (!bytes) {
    why = "cannot be read";
  } else if (BundleHash::Of(*bytes) != hash) {
    why = "does not match its version";
  } else if (!(out.bundle = AssetBundle::FromBytes(std::move(*bytes), name, &why))) {
    why = "cannot be opened (" + why + ")";
  }
  if (!out.bundle) {
    fs::remove(file, ec);
    out.log.push_back("Bundle cache: the stored copy " + file.string() + " " + why +
                      "; dropped, fetching it again");
  }
  return out;
}

// Checks the hash, then opens the bundle, and only then writes it, so bytes that fail either test
// do not reach the store.
Outcome CheckAndStore(std::string bytes, const fs::path& file, const BundleHash& hash,
                      const std::string& url, const std::string& name) {
  Outcome out;
  const BundleHash got = BundleHash::Of(bytes);
  if (got != hash) {
    out.error = "the bundle " + url + " does not match its version (expected " + hash.ToString() +
                ", received " + got.ToString() + ")";
    return out;
  }
  std::string error;
  out.bundle = AssetBundle::FromBytes(std::move(bytes), name, &error);
  if (!out.bundle) {
    out.error = "the bundle " + url + " cannot be opened: " + error;
    return out;
  }
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  // The bytes were moved into the bundle above, so they are written from there.
  if (!WriteFileAtomically(file, out.bundle->bytes(), &error)) {
    // The bundle is good; only the next run has to download it again.
    out.log.push_back("Bundle cache: cannot store " + name + ": " + error);
    return out;
  }
  // Older versions of the same address are never asked for again.
  for (const auto& entry : fs::directory_iterator(file.parent_path(), ec)) {
    if (entry.path() != file) {
      std::error_code rm;
      fs::remove(entry.path(), rm);
    }
  }
  return out;
}

}  // namespace

struct BundleDownload::State {
  enum class Phase { kReadingCache, kDownloading, kChecking, kDone };

  std::string url;
  std::string name;
  BundleHash hash;
  fs::path file;
  net::Options options;

  // Starting as done makes an empty handle read as finished, and Step then does nothing.
  Phase phase = Phase::kDone;
  // Comes from std::async, so destroying the state while a worker runs waits for that worker.
  std::future<Outcome> work;
  net::Request request;
  int logged_tenths = 0;
  float progress = 0;
  std::string error;
  AssetBundleRef bundle;
  bool from_cache = false;

  void Step();
  void Finish(Outcome outcome);
  void StartDownload();
  void ShowProgress();
};

void BundleDownload::State::StartDownload() {
  phase = Phase::kDownloading;
  request = net::GetText(url, options);
}

void BundleDownload::State::Finish(Outcome outcome) {
  for (const auto& line : outcome.log) Log(line);
  bundle = std::move(outcome.bundle);
  error = std::move(outcome.error);
  // Keeps the rule callers rely on: a finished operation without a bundle has an error text.
  if (!bundle && error.empty()) error = "the bundle " + url + " could not be loaded";
  progress = 1;
  phase = Phase::kDone;
}

void BundleDownload::State::ShowProgress() {
  const std::uint64_t expected = request.BytesExpected();
  // Without an expected size there is no share to show, and the divisions below would be by zero.
  if (expected == 0) return;
  const std::uint64_t received = std::min(request.BytesReceived(), expected);
  progress = static_cast<float>(static_cast<double>(received) / static_cast<double>(expected));
  // One log line per tenth passed, even when several pass between two calls: 370 of 1000 bytes
  // gives 3, so a first call logs 10%, 20% and 30%.
  const int tenths = static_cast<int>(received * 10 / expected);
  while (logged_tenths < tenths) {
    ++logged_tenths;
    Log("Downloading " + name + ": " + std::to_string(logged_tenths * 10) + "% of " +
        std::to_string(expected) + " bytes");
  }
}

// Advances as far as it can without waiting. The blocks are separate ifs, not a switch, so a cache
// miss starts the download and looks at it in the same call. Nothing here locks, so the handles
// sharing one state have to be asked from one thread.
void BundleDownload::State::Step() {
  if (phase == Phase::kReadingCache) {
    if (work.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
    Outcome stored = work.get();
    if (stored.bundle) {
      from_cache = true;
      return Finish(std::move(stored));
    }
    for (const auto& line : stored.log) Log(line);
    StartDownload();
  }
  if (phase == Phase::kDownloading) {
    ShowProgress();
    if (!request.IsDone()) return;
    if (request.TransportFailed() || request.HttpFailed()) {
      Outcome failed;
      failed.error = request.Error().empty() ? "download failed" : request.Error();
      return Finish(std::move(failed));
    }
    phase = Phase::kChecking;
    // std::async stores its own copies of the arguments before it returns, so the request can be
    // reset right after.
    work = std::async(std::launch::async, PendingWork::Counted(CheckAndStore), request.Text(), file,
                      hash, url, name);
    request = net::Request();  // the body now lives in the worker
  }
  if (phase == Phase::kChecking) {
    if (work.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
    Finish(work.get());
  }
}

BundleDownload::BundleDownload() : state_(std::make_shared<State>()) {
  state_->error = "no bundle was asked for";
}
BundleDownload::BundleDownload(std::shared_ptr<State> state) : state_(std::move(state)) {}

bool BundleDownload::IsDone() const {
  state_->Step();
  return state_->phase == State::Phase::kDone;
}
float BundleDownload::Progress() const {
  state_->Step();
  return state_->progress;
}
// These three only read the state; without calls to IsDone or Progress their answers do not
// change.
const std::string& BundleDownload::Error() const { return state_->error; }
AssetBundleRef BundleDownload::Bundle() const { return state_->bundle; }
bool BundleDownload::FromCache() const { return state_->from_cache; }

fs::path BundleCache::DefaultFolder() { return UserCacheFolder() / "kiln" / "bundles"; }

void BundleCache::SetFolder(const fs::path& folder) {
  CacheState& c = Cache();
  std::lock_guard<std::mutex> lock(c.mutex);
  c.folder = folder;
  c.folder_set = true;
  c.started = false;
  // If this was the last reference to a preparation still running, the assignment waits for it to
  // end.
  c.preparing = {};
}

fs::path BundleCache::Folder() { return CurrentFolder(); }

bool BundleCache::ready() {
  // Asked before the lock below, since CurrentFolder takes the same non-recursive mutex.
  const fs::path folder = CurrentFolder();
  CacheState& c = Cache();
  std::lock_guard<std::mutex> lock(c.mutex);
  if (!c.started) {
    c.started = true;
    c.preparing = std::async(std::launch::async, PendingWork::Counted(Prepare), folder).share();
  }
  return Ready(c.preparing);
}

net::Options BundleCache::DownloadOptions() {
  net::Options o;
  o.connect_timeout_ms = 5000;
  o.total_timeout_ms = 120000;
  o.max_body_bytes = BundleLimits::kMaxBundleBytes;
  return o;
}

// Gives folder / first 32 characters of the address's hash / version hash + ".bundle". The
// versions of one address thus share a folder, which lets CheckAndStore delete the others after
// storing a new one.
fs::path BundleCache::FileFor(const std::string& url, const BundleHash& hash) {
  // The address is hashed so any text makes a plain folder name.
  const std::string key = BundleHash::Of(url).ToString().substr(0, 32);
  return CurrentFolder() / key / (hash.ToString() + ".bundle");
}

bool BundleCache::IsCached(const std::string& url, const BundleHash& hash) {
  std::error_code ec;
  // Tells only that a file is there; its contents are checked when ReadStored loads it.
  return fs::is_regular_file(FileFor(url, hash), ec);
}

bool BundleCache::ClearCache() {
  std::error_code ec;
  const fs::path folder = CurrentFolder();
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    std::error_code rm;
    fs::remove_all(entry.path(), rm);
    if (rm) return false;
  }
  // A folder that does not exist yet counts as cleared.
  return !ec || ec == std::errc::no_such_file_or_directory;
}

BundleDownload BundleCache::LoadFromCacheOrDownload(const std::string& url, const BundleHash& hash,
                                                    const net::Options& options) {
  auto state = std::make_shared<BundleDownload::State>();
  state->url = url;
  state->name = LastSegment(url);
  state->hash = hash;
  state->options = options;
  // Without a valid hash nothing could be checked, so the operation ends here, before any worker
  // or request starts.
  if (!hash.isValid()) {
    Outcome none;
    none.error = "no version is known for the bundle " + url;
    state->Finish(std::move(none));
    return BundleDownload(state);
  }
  state->file = FileFor(url, hash);
  state->phase = BundleDownload::State::Phase::kReadingCache;
  state->work = std::async(std::launch::async, PendingWork::Counted(ReadStored), state->file, hash,
                           state->name);
  return BundleDownload(state);
}

}  // namespace engine::bundles
