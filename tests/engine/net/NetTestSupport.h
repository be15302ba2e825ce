#pragma once

// What the HTTP tests share: waiting for a request the way a frame loop would, and
// collecting encoded pictures into a string.

#include <chrono>
#include <string>
#include <thread>

#include "engine/net/Request.h"

namespace kiln::test {

// Pumps as frames would until the request is done; a request that never finishes fails
// the test instead of hanging it.
inline bool PumpUntilDone(const engine::net::Request& request,
                          std::chrono::seconds limit = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!request.IsDone()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    engine::net::Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// An stb_image_write sink that appends to the std::string at `context`.
inline void AppendBytes(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                             static_cast<std::size_t>(size));
}

}  // namespace kiln::test
