#pragma once

// Limits that every request of the engine runs under. The defaults suit the module's feeds
// and pictures; tests and tools pass their own.

#include <cstddef>

namespace engine::net {

struct Options {
  long connect_timeout_ms = 3000;
  // The whole request, connection and body included.
  long total_timeout_ms = 5000;
  long max_redirects = 5;
  // Enforced while the body arrives, so an endless or oversized body stops at the limit.
  std::size_t max_body_bytes = 16u << 20;
  // A picture whose header announces more pixels than this is refused before decoding,
  // since its pixels would need far more memory than its file.
  std::size_t max_picture_pixels = 8192u * 8192u;
};

}  // namespace engine::net
