#pragma once

// Answers kept by address for the session, as the server's caching headers allow: a copy
// that is still fresh ("Cache-Control: max-age") is used without asking; a stale one is
// asked for again with its validators ("If-None-Match", "If-Modified-Since"), and a 304
// turns it fresh again. Text answers keep their body, picture answers their decoded
// picture, so a picture that did not change is neither downloaded nor decoded again.
//
// Bounded by bytes, least recently used going first. Main thread only.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/Picture.h"
#include "engine/net/Response.h"

namespace engine::net {

struct CachedAnswer {
  std::string etag;
  std::string last_modified;
  std::chrono::steady_clock::time_point fresh_until;
  std::string body;
  PictureRef picture;
  std::uint64_t serial = 0;
  std::size_t bytes = 0;
};

class HttpCache {
 public:
  using Clock = std::chrono::steady_clock;
  using Entry = std::shared_ptr<const CachedAnswer>;

  // What a "Cache-Control" value allows.
  struct Policy {
    bool store = true;      // false for "no-store"
    bool no_cache = false;  // "no-cache": keep, but ask before each use
    long max_age = -1;      // seconds; -1 when not given
  };
  static Policy ParsePolicy(const std::string& cache_control);

  explicit HttpCache(std::size_t max_bytes) : max_bytes_(max_bytes) {}

  // The stored answer for `key`, counted as used; null when there is none.
  Entry Find(const std::string& key);
  static bool Fresh(const CachedAnswer& answer, Clock::time_point now) {
    return now < answer.fresh_until;
  }
  // The request headers that ask the server whether `answer` is still current.
  static std::vector<std::string> ConditionalHeaders(const CachedAnswer& answer);

  // Keeps a complete 200 answer when its headers allow and it can be asked for again
  // (validators) or used as it is (max-age). Returns what was stored, else null.
  Entry Store(const std::string& key, const Response& response, std::string body,
              PictureRef picture, Clock::time_point now);
  // A 304 for `old`: the same body, with the freshness and validators the 304 gives.
  Entry Refresh(const std::string& key, const Entry& old, const Response& response,
                Clock::time_point now);
  void Remove(const std::string& key);

  void Clear();
  std::size_t bytes() const { return bytes_; }
  std::size_t size() const { return index_.size(); }
  void set_max_bytes(std::size_t max_bytes);
  std::size_t max_bytes() const { return max_bytes_; }

 private:
  void Put(const std::string& key, Entry entry);
  void Trim();

  std::size_t max_bytes_;
  std::size_t bytes_ = 0;
  std::uint64_t next_serial_ = 1;
  // Most recently used first.
  std::list<std::pair<std::string, Entry>> lru_;
  std::unordered_map<std::string, std::list<std::pair<std::string, Entry>>::iterator> index_;
};

}  // namespace engine::net
