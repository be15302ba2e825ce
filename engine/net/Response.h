#pragma once

// The outcome of one HTTP GET, as the blocking call returns it and as a request keeps it.

#include <cstdint>
#include <string>

namespace engine::net {

struct Response {
  // No usable answer: refused address, connection or name failure, time-out, too many
  // redirects, a body over the size limit, a picture that does not decode.
  bool transport_failed = false;
  // The server answered with a status of 400 or more.
  bool http_failed = false;
  int status = 0;
  // For people: the status line ("HTTP/1.1 404 Not Found") or the transport's message.
  std::string error;
  std::string body;

  // What the server said about keeping the answer (empty when it said nothing).
  std::string etag;
  std::string last_modified;
  std::string cache_control;
  // The answer came from the local cache: fresh there, or confirmed by a 304.
  bool from_cache = false;
  // Names the stored copy this answer is (0: not stored). Equal numbers mean equal bodies,
  // so a reader may keep what it made of the body last time.
  std::uint64_t cache_serial = 0;
  // New connections this transfer had to open (0 when it reused one).
  long connects = 0;
};

}  // namespace engine::net
