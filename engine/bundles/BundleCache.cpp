#include "engine/bundles/BundleCache.h"

#include <chrono>
#include <cstdlib>
#include <future>
#include <mutex>
#include <vector>

#include "engine/bundles/AtomicFile.h"
#include "engine/bundles/BundleLimits.h"
#include "engine/bundles/RegularFile.h"
#include "engine/core/Log.h"
#include "engine/core/PendingWork.h"
#include "engine/core/UserFolders.h"
#include "engine/net/Request.h"

namespace engine::bundles {
namespace fs = std::filesystem;

namespace {

struct CacheState {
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
  return f.valid() && f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

std::string LastSegment(const std::string& url) {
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

// Takes whatever stands at `file` out of the way: a stored copy, a link (never what it
// points to), a FIFO or a whole folder. Everything under the cache folder is the cache's own.
bool Drop(const fs::path& file, std::string* error) {
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(file, ec);
  if (status.type() == fs::file_type::directory) {
    fs::remove_all(file, ec);
  } else {
    fs::remove(file, ec);
  }
  if (ec && error) *error = ec.message();
  return !ec;
}

Outcome ReadStored(const fs::path& file, const BundleHash& hash, const std::string& name,
                   std::size_t max_bytes) {
  Outcome out;
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(file, ec);
  if (status.type() == fs::file_type::not_found) return out;
  std::string why;
  std::optional<std::string> bytes;
  if (ec) {
    why = "cannot be examined (" + ec.message() + ")";
  } else if (!(bytes = ReadRegularFile(file, max_bytes, &why, /*follow_links=*/false))) {
    // why says what it is instead of a bundle of at most the download limit
    if (why.starts_with(file.string() + " ")) why.erase(0, file.string().size() + 1);
  } else if (BundleHash::Of(*bytes) != hash) {
    why = "does not match its version";
  } else if (!(out.bundle = AssetBundle::FromBytes(std::move(*bytes), name, &why))) {
    why = "cannot be opened (" + why + ")";
  }
  if (!out.bundle) {
    std::string drop_error;
    const bool dropped = Drop(file, &drop_error);
    out.log.push_back("Bundle cache: the stored copy " + file.string() + " " + why +
                      (dropped ? "; dropped" : "; cannot be removed (" + drop_error + ")") +
                      ", fetching it again");
  }
  return out;
}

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
  // The address's folder must be a folder of the cache itself, not a link out of it.
  if (fs::symlink_status(file.parent_path(), ec).type() != fs::file_type::directory) {
    Drop(file.parent_path(), nullptr);
  }
  fs::create_directories(file.parent_path(), ec);
  if (!WriteFileAtomically(file, out.bundle->bytes(), &error)) {
    // The bundle is good; only the next run has to download it again.
    out.log.push_back("Bundle cache: cannot store " + name + ": " + error);
    return out;
  }
  // Older versions of the same address are never asked for again.
  for (const auto& entry : fs::directory_iterator(file.parent_path(), ec)) {
    if (entry.path() != file) Drop(entry.path(), nullptr);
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

  Phase phase = Phase::kDone;
  std::future<Outcome> work;
  net::Request request;
  int logged_tenths = 0;
  float progress = 0;
  std::string error;
  AssetBundleRef bundle;
  bool from_cache = false;

  void Step();
  void Advance();
  void Finish(Outcome outcome);
  void Fail(std::string why);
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
  if (!bundle && error.empty()) error = "the bundle " + url + " could not be loaded";
  progress = 1;
  phase = Phase::kDone;
}

void BundleDownload::State::Fail(std::string why) {
  Outcome failed;
  failed.error = std::move(why);
  Finish(std::move(failed));
}

void BundleDownload::State::ShowProgress() {
  const std::uint64_t expected = request.BytesExpected();
  if (expected == 0) return;
  const std::uint64_t received = std::min(request.BytesReceived(), expected);
  progress = static_cast<float>(static_cast<double>(received) / static_cast<double>(expected));
  const int tenths = static_cast<int>(received * 10 / expected);
  while (logged_tenths < tenths) {
    ++logged_tenths;
    Log("Downloading " + name + ": " + std::to_string(logged_tenths * 10) + "% of " +
        std::to_string(expected) + " bytes");
  }
}

void BundleDownload::State::Step() {
  if (phase == Phase::kDone) return;
  // Whatever goes wrong ends the operation once, with its error: a frame asks again and
  // again, and must not meet the same failure every time.
  try {
    Advance();
  } catch (const std::exception& e) {
    work = {};
    request = net::Request();
    Fail((phase == Phase::kReadingCache ? "the stored copy of " : "the bundle ") + url +
         " cannot be read: " + e.what());
  }
}

void BundleDownload::State::Advance() {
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
      return Fail(request.Error().empty() ? "download failed" : request.Error());
    }
    phase = Phase::kChecking;
    // The body moves to the worker: a bundle is held once, not once per step.
    work = std::async(std::launch::async, PendingWork::Counted(CheckAndStore), request.TakeText(),
                      file, hash, url, name);
    request = net::Request();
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
  c.preparing = {};
}

fs::path BundleCache::Folder() { return CurrentFolder(); }

bool BundleCache::ready() {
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

fs::path BundleCache::FileFor(const std::string& url, const BundleHash& hash) {
  // The address is hashed so any text makes a plain folder name.
  const std::string key = BundleHash::Of(url).ToString().substr(0, 32);
  return CurrentFolder() / key / (hash.ToString() + ".bundle");
}

bool BundleCache::IsCached(const std::string& url, const BundleHash& hash) {
  std::error_code ec;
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
  return !ec || ec == std::errc::no_such_file_or_directory;
}

BundleDownload BundleCache::LoadFromCacheOrDownload(const std::string& url, const BundleHash& hash,
                                                    const net::Options& options) {
  auto state = std::make_shared<BundleDownload::State>();
  state->url = url;
  state->name = LastSegment(url);
  state->hash = hash;
  state->options = options;
  if (!hash.isValid()) {
    state->Fail("no version is known for the bundle " + url);
    return BundleDownload(state);
  }
  state->file = FileFor(url, hash);
  state->phase = BundleDownload::State::Phase::kReadingCache;
  state->work = std::async(std::launch::async, PendingWork::Counted(ReadStored), state->file, hash,
                           state->name, options.max_body_bytes);
  return BundleDownload(state);
}

}  // namespace engine::bundles
