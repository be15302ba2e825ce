#pragma once

// Limits that every request of the engine runs under. The defaults suit the module's feeds
// and pictures; tests and tools pass their own.

#include <cstddef>

namespace engine::net {

struct Options {
  // Both count the transfer's own time on the network thread, not the frames it spans.
  long connect_timeout_ms = 3000;
  // The whole request, connection and body included.
  long total_timeout_ms = 5000;
  long max_redirects = 5;
  // Enforced while the body arrives, so an endless or oversized body stops at the limit.
  std::size_t max_body_bytes = 16u << 20;
  // A picture whose header announces more pixels than this is refused before decoding,
  // since its pixels would need far more memory than its file. The default fits every
  // picture the module shows (logos, advertisements, head shots, helmets).
  std::size_t max_picture_pixels = 2048u * 2048u;
  // Ask the server even when the cached copy is still fresh (a conditional request when
  // there is one): for documents that must be read anew each time.
  bool revalidate = false;
};

}  // namespace engine::net
