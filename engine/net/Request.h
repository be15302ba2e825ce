#pragma once

// An asynchronous HTTP GET of a text or a picture.
//
// GetText and GetPicture return a handle at once; the transfer runs on the network thread
// (pictures are decoded there too), and the handle reads as done on the frame whose Pump
// handed the answer over. Handles are cheap to copy and share one transfer. When the last
// handle goes, a transfer still running is cancelled; a finished one has already given its
// connection back and keeps only its results. Requests are started, pumped and dropped on
// the main thread.
//
// Answers are cached as the server's headers allow (HttpCache.h): a fresh copy makes the
// handle done at once, a stale one is asked for again conditionally.
//
//   auto request = engine::net::GetPicture(url);
//   co_await request;   // inside a task: resumes on the frame the answer is complete
//   if (request.TransportFailed()) engine::Log(request.Error());
//   else if (auto picture = request.Picture()) Show(picture);

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/core/Picture.h"
#include "engine/core/Task.h"
#include "engine/net/Options.h"

namespace engine::net {

class Request {
 public:
  // An empty handle reads as a finished request that failed.
  Request();

  bool IsDone() const;
  // A task waits for the answer; a request that is already done does not wait.
  WaitAwaiter operator co_await() const {
    Request self = *this;
    return Until([self] { return self.IsDone(); });
  }
  // The flags and texts below are meaningful once IsDone() is true.
  bool TransportFailed() const;
  bool HttpFailed() const;
  int Status() const;
  const std::string& Error() const;
  // The body as received. A picture request keeps it only when the picture did not decode.
  const std::string& Text() const;
  // Moves the body out, for a reader that takes it over (a large download is then held
  // once); Text() of every handle of this request is empty afterwards.
  std::string TakeText();
  // The decoded picture (RGBA8, rows from the top); null for a text request, a failure or
  // an HTTP error status.
  PictureRef Picture() const;
  // The body bytes received so far and the length the server announced (0 when it did not
  // say); a download's progress reads these while the request runs.
  std::uint64_t BytesReceived() const;
  std::uint64_t BytesExpected() const;
  // The answer is a stored copy (fresh, or confirmed by a 304); nothing new was read.
  bool FromCache() const;
  // Names the stored copy the answer is; 0 when it is not stored. See Response.h.
  std::uint64_t CacheSerial() const;

  struct State;

 private:
  friend Request GetText(const std::string&, const Options&);
  friend Request GetPicture(const std::string&, const Options&);
  explicit Request(std::shared_ptr<State> state);

  std::shared_ptr<State> state_;
};

// Starts a GET whose body is kept as text. An address other than http or https is refused
// at once: the handle is already done, with a transport failure saying why.
Request GetText(const std::string& url, const Options& options = Options());
// Starts a GET whose body is decoded as a PNG or JPEG picture once it has arrived.
Request GetPicture(const std::string& url, const Options& options = Options());

// Hands the answers that arrived since the last call to their requests, without waiting.
// The engine calls it at the start of each frame.
void Pump();

// How many transfers are running; for tests and diagnostics.
int RunningRequests();

// Blocks until an answer is waiting for the next Pump, or `max_seconds` have passed. For
// loops that step a virtual clock faster than real time: they let real time pass while
// requests run, so the game clock never races ahead of the network. A frame loop on the
// wall clock never calls it.
void AwaitAnswers(double max_seconds);

// Counts since the process started, for tests, benchmarks and diagnostics.
struct Statistics {
  long requests = 0;            // asked for
  long transfers = 0;           // went to the network and finished
  long connections_opened = 0;  // new connections those transfers opened
  long cache_hits = 0;          // answered by a fresh stored copy, nothing sent
  long not_modified = 0;        // answered 304: the stored copy was still current
};
Statistics GetStatistics();
// How many transfers have finished, by address.
std::map<std::string, long> TransfersByAddress();

// Forgets every stored answer.
void ClearCache();
// The decoded pictures kept for reuse, in bytes of pixels.
std::size_t CachedPictureBytes();
// How many decoded pictures are kept for reuse.
std::size_t CachedPictures();
// The most bytes of pixels kept for reuse (6 MiB unless set); the least recently used go
// first beyond it. Returns the bound before.
std::size_t SetPictureCacheBytes(std::size_t bytes);

}  // namespace engine::net
