#pragma once

// The outcome of one HTTP GET, as the blocking call returns it and as a request keeps it.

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
};

}  // namespace engine::net
