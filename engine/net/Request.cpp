/*
 * Answers text and picture requests on the main thread from a cache, from a picture download
 * already running, or by a new job for the network thread. Start picks the route, and Pump later
 * matches finished jobs to their states, completes them and passes picture answers on to the
 * requests that joined. The Client tables hold raw pointers to states owned by the handles, so the
 * state's destructor must take itself out of them. None of this is locked, so calls must stay on
 * one thread; just the job's progress counters are read while the network thread works.
 */
#include "engine/net/Request.h"

#include <algorithm>
#include <chrono>
#include <unordered_map>
#include <utility>

#include "engine/net/HttpCache.h"
#include "engine/net/NetworkThread.h"
#include "engine/net/Response.h"
#include "engine/net/Transfer.h"

namespace engine::net {

namespace {

constexpr std::size_t kTextCacheBytes = 8u << 20;
// Decoded pixels are the larger part of what a long session keeps (and, drawn, their
// textures as much again): a head shot is worth keeping while its player is on the field,
// not for the whole game. A bound that a game's first quarter hour fills keeps the module's
// memory flat from there on.
constexpr std::size_t kPictureCacheBytes = 6u << 20;

// What the main thread keeps about requests. Never destroyed: requests held in static
// storage may still be dropped during exit.
struct Client {
  HttpCache texts{kTextCacheBytes};
  HttpCache pictures{kPictureCacheBytes};
  // Does not own the states. The state holds the job for as long as its entry is here, so a key's
  // address cannot be reused by a newer job.
  std::unordered_map<const Job*, Request::State*> running;
  // A picture asked for again while its download runs waits for that download instead of
  // starting a second one: the download's state by cache key, and the requests waiting.
  std::unordered_map<std::string, Request::State*> downloading;
  // A state is listed here exactly while its `joined` flag is set; change both together.
  std::unordered_multimap<std::string, Request::State*> waiting;
  Statistics stats;
  std::unordered_map<std::string, long> transfers_by_address;

  static Client& Get() {
    static Client* client = new Client;
    return *client;
  }
};

// Uses the same wording as DecodePicture, so a caller sees one message whether the picture was
// refused from the cache or after a download.
std::string PixelLimitError(const Picture& picture, std::size_t max_pixels) {
  return "picture could not be decoded: " + std::to_string(picture.width) + "x" +
         std::to_string(picture.height) + " is more than " + std::to_string(max_pixels) + " pixels";
}

// The sides are widened before multiplying, so the product cannot overflow an int. With a limit of
// 4194304, 2048x2048 passes and 2049x2048 (4196352) does not. A null picture is never over the
// limit.
bool OverLimit(const PictureRef& picture, std::size_t max_pixels) {
  return picture &&
         static_cast<std::size_t>(picture->width) * static_cast<std::size_t>(picture->height) >
             max_pixels;
}

}  // namespace

// Shared by the copies of one handle. A state that Start or Failed has returned is in one of three
// conditions: done, owning a running job, or joined to another state's download. The destructor
// relies on this to know what to undo.
struct Request::State {
  Response response;
  PictureRef picture;
  bool done = false;
  std::uint64_t received = 0;  // once done
  std::uint64_t expected = 0;
  bool wants_picture = false;
  std::size_t max_picture_pixels = 0;
  std::string cache_key;
  // The stored copy the server was asked about; a 304 means this one.
  HttpCache::Entry cached;
  // Present while the transfer runs.
  std::shared_ptr<Job> job;
  // Waiting for another request's download of the same picture (see Client::downloading).
  bool joined = false;

  ~State();
  HttpCache& Cache() const { return wants_picture ? Client::Get().pictures : Client::Get().texts; }
  void FromCache(const CachedAnswer& answer, int status);
  void Complete(Job& finished);
  // Hands the finished answer to the requests that waited for this download.
  void AnswerWaiting();
};

namespace {

// Builds a state that is done from the start and stands in no Client table, so dropping it undoes
// nothing.
std::shared_ptr<Request::State> Failed(std::string error) {
  auto state = std::make_shared<Request::State>();
  state->done = true;
  state->response.transport_failed = true;
  state->response.error = std::move(error);
  return state;
}

// Tries the cheapest route first: refuse the address, use a fresh copy, join a running picture
// download, and only then start a transfer. A refused address still counts as a request.
std::shared_ptr<Request::State> Start(const std::string& url, const Options& options,
                                      bool wants_picture) {
  Client& client = Client::Get();
  ++client.stats.requests;
  if (std::string refused = Transfer::CheckAddress(url); !refused.empty()) {
    return Failed(std::move(refused));
  }
  auto state = std::make_shared<Request::State>();
  state->wants_picture = wants_picture;
  state->max_picture_pixels = options.max_picture_pixels;
  state->cache_key = (wants_picture ? "picture " : "text ") + url;
  HttpCache::Entry entry = state->Cache().Find(state->cache_key);
  // With `revalidate` set the entry is not used here but is kept, so its validators can still go
  // into the conditional headers below.
  if (entry && !options.revalidate && HttpCache::Fresh(*entry, HttpCache::Clock::now())) {
    ++client.stats.cache_hits;
    state->FromCache(*entry, 200);
    return state;
  }
  if (wants_picture && !options.revalidate) {
    auto running = client.downloading.find(state->cache_key);
    // The limits must match because the download is judged by its own request's limit: one with
    // 1000000 would refuse a 1200x1000 picture that a request allowing 4194304 should get.
    if (running != client.downloading.end() &&
        running->second->max_picture_pixels == state->max_picture_pixels) {
      state->joined = true;
      client.waiting.emplace(state->cache_key, state.get());
      return state;
    }
  }
  auto job = std::make_shared<Job>();
  job->url = url;
  job->options = options;
  job->wants_picture = wants_picture;
  if (entry) job->headers = HttpCache::ConditionalHeaders(*entry);
  state->cached = std::move(entry);
  state->job = job;
  client.running[job.get()] = state.get();
  // A revalidating request is not listed, so later requests do not join it, just as it joined
  // nobody.
  if (wants_picture && !options.revalidate) client.downloading[state->cache_key] = state.get();
  // Submitting comes last because it gives up the local pointer that the lines above use. The
  // state keeps its own reference for progress and cancelling.
  NetworkThread::Get().Submit(std::move(job));
  return state;
}

}  // namespace

Request::State::~State() {
  Client& client = Client::Get();
  if (joined) {
    // Several requests can wait under one key, so the entry is found by pointer. The loop must
    // stop after erasing, since the iterator is then invalid.
    auto range = client.waiting.equal_range(cache_key);
    for (auto it = range.first; it != range.second; ++it) {
      if (it->second == this) {
        client.waiting.erase(it);
        break;
      }
    }
    return;
  }
  if (!job) return;
  auto leader = client.downloading.find(cache_key);
  // Text and revalidating requests own a job without leading, and another state may hold the key,
  // so finding the key is not enough. Only the leader may hand its job on.
  const bool leads = leader != client.downloading.end() && leader->second == this;
  if (leads) client.downloading.erase(leader);
  if (auto next = client.waiting.find(cache_key); leads && next != client.waiting.end()) {
    // Others still want the picture: the first of them takes the download over.
    State* heir = next->second;
    // If A downloads while B and C wait and A is dropped, one of them gets the job and the other
    // stays in `waiting`. The transfer goes on without a restart.
    client.waiting.erase(next);
    heir->joined = false;
    heir->job = std::move(job);
    // The stored copy must move with the job, because a 304 to that job refers to it.
    heir->cached = std::move(cached);
    // Overwrites the entry that pointed to the dying state; otherwise Pump would complete a
    // destroyed object.
    client.running[heir->job.get()] = heir;
    client.downloading[cache_key] = heir;
    return;
  }
  // The last handle went while the transfer was still running: cancel it.
  client.running.erase(job.get());
  NetworkThread::Get().Cancel(job);
}

// Must run after Complete, since it copies the finished response and picture. Failures are passed
// on too. One download with three waiters adds three cache hits but one transfer.
void Request::State::AnswerWaiting() {
  Client& client = Client::Get();
  auto leader = client.downloading.find(cache_key);
  if (leader == client.downloading.end() || leader->second != this) return;
  client.downloading.erase(leader);
  auto range = client.waiting.equal_range(cache_key);
  for (auto it = range.first; it != range.second; ++it) {
    State* other = it->second;
    other->joined = false;
    other->response = response;
    other->picture = picture;
    other->done = true;
    ++client.stats.cache_hits;
  }
  client.waiting.erase(range.first, range.second);
}

// Fills the answer from a stored copy, with status 200 for a fresh one and 304 for one the server
// confirmed. Counting the hit is left to the caller.
void Request::State::FromCache(const CachedAnswer& answer, int status) {
  response.status = status;
  response.from_cache = true;
  response.cache_serial = answer.serial;
  response.etag = answer.etag;
  response.last_modified = answer.last_modified;
  if (wants_picture) {
    // The copy may have been stored by a request with a higher limit, so this request's own limit
    // is applied again.
    if (OverLimit(answer.picture, max_picture_pixels)) {
      response.transport_failed = true;
      response.error = PixelLimitError(*answer.picture, max_picture_pixels);
    } else {
      picture = answer.picture;
    }
  } else {
    response.body = answer.body;
  }
  done = true;
}

void Request::State::Complete(Job& finished) {
  Client& client = Client::Get();
  response = std::move(finished.response);
  picture = std::move(finished.picture);
  received = finished.progress.received.load();
  expected = finished.progress.expected.load();
  // `finished` stays valid after this because Pump still holds the job. Clearing the pointer makes
  // the destructor treat the transfer as over, and the byte counts must be copied first for later
  // reads.
  job.reset();
  ++client.transfers_by_address[finished.url];
  const auto now = HttpCache::Clock::now();
  // Needs the stored copy as well as the status: a 304 without one falls through, where a picture
  // request becomes a failure.
  if (!response.transport_failed && response.status == 304 && cached) {
    ++client.stats.not_modified;
    const HttpCache::Entry fresh = Cache().Refresh(cache_key, cached, response, now);
    // The 304's own response is set aside so that the stored answer can replace it, while the
    // connection count and cache control still come from this transfer. Refresh has to read the
    // response before it is moved.
    Response kept = std::move(response);
    response = Response();
    response.connects = kept.connects;
    response.cache_control = kept.cache_control;
    FromCache(*fresh, 304);
    cached.reset();
    return;
  }
  cached.reset();
  // A failed transfer or an HTTP error stores nothing and leaves any older copy in the cache.
  if (!response.transport_failed && !response.http_failed) {
    if (wants_picture && !picture) {
      // A 304 nobody asked for, or a 1xx/2xx without a body.
      response.transport_failed = true;
      response.error = "picture could not be decoded: no picture in the answer";
    } else if (response.status == 200 && !wants_picture &&
               response.body.size() > Cache().max_bytes()) {
      // Larger than the whole cache (a bundle): not copied only to be refused.
      Cache().Remove(cache_key);
    } else if (response.status == 200) {
      // A picture is stored as pixels with an empty body. The serial is set only if the cache
      // returns an entry.
      if (HttpCache::Entry stored = Cache().Store(
              cache_key, response, wants_picture ? std::string() : response.body, picture, now)) {
        response.cache_serial = stored->serial;
      }
    }
  }
  done = true;
}

void Pump() {
  Client& client = Client::Get();
  // Returning early also avoids starting the network thread, which is created on first use, when
  // nothing has been submitted.
  if (client.running.empty()) return;
  for (const std::shared_ptr<Job>& job : NetworkThread::Get().TakeFinished()) {
    if (job->cancelled) continue;
    auto it = client.running.find(job.get());
    if (it == client.running.end()) continue;
    Request::State* state = it->second;
    // The entry goes before Complete releases the state's job, so the table never lists a job its
    // state no longer holds.
    client.running.erase(it);
    state->Complete(*job);
    state->AnswerWaiting();
  }
}

// Counts jobs, not handles: a picture download with three joined requests counts as 1.
int RunningRequests() { return static_cast<int>(Client::Get().running.size()); }

void AwaitAnswers(double max_seconds) {
  // The negated comparison also rejects NaN. One call waits at most a second, so asking for 5
  // returns after 1 if nothing finishes, and a caller wanting longer must call again.
  if (Client::Get().running.empty() || !(max_seconds > 0)) return;
  NetworkThread::Get().WaitForFinished(std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::chrono::duration<double>(std::min(max_seconds, 1.0))));
}

Statistics GetStatistics() {
  Statistics s = Client::Get().stats;
  s.transfers = NetworkThread::Get().transfers();
  s.connections_opened = NetworkThread::Get().connections_opened();
  return s;
}

std::map<std::string, long> TransfersByAddress() {
  const auto& counts = Client::Get().transfers_by_address;
  return {counts.begin(), counts.end()};
}

// Finished requests keep their own response and picture, so their results survive this.
void ClearCache() {
  Client::Get().texts.Clear();
  Client::Get().pictures.Clear();
}

std::size_t CachedPictureBytes() { return Client::Get().pictures.bytes(); }
std::size_t CachedPictures() { return Client::Get().pictures.size(); }

std::size_t SetPictureCacheBytes(std::size_t bytes) {
  HttpCache& pictures = Client::Get().pictures;
  const std::size_t before = pictures.max_bytes();
  pictures.set_max_bytes(bytes);
  return before;
}

Request GetText(const std::string& url, const Options& options) {
  return Request(Start(url, options, false));
}

Request GetPicture(const std::string& url, const Options& options) {
  return Request(Start(url, options, true));
}

// Even an empty handle gets a state, so the accessors below read it without a null test.
Request::Request() : Request(Failed("empty request")) {}
Request::Request(std::shared_ptr<State> state) : state_(std::move(state)) {}

bool Request::IsDone() const { return state_->done; }
bool Request::TransportFailed() const { return state_->response.transport_failed; }
bool Request::HttpFailed() const { return state_->response.http_failed; }
int Request::Status() const { return state_->response.status; }
const std::string& Request::Error() const { return state_->response.error; }
const std::string& Request::Text() const { return state_->response.body; }
std::string Request::TakeText() { return std::exchange(state_->response.body, std::string()); }
PictureRef Request::Picture() const { return state_->picture; }
bool Request::FromCache() const { return state_->response.from_cache; }
std::uint64_t Request::CacheSerial() const { return state_->response.cache_serial; }
std::uint64_t Request::BytesReceived() const {
  // Reads the live counter while the job runs, then the total that Complete saved. A joined
  // request owns no job, so it reads 0 while it waits.
  return state_->job ? state_->job->progress.received.load() : state_->received;
}
std::uint64_t Request::BytesExpected() const {
  return state_->job ? state_->job->progress.expected.load() : state_->expected;
}

}  // namespace engine::net
