/*
 * Keeps entries in a list ordered by last use, an index from key to list node and a byte total;
 * Put, Remove and Clear change the three together. Store and Refresh build a new entry and pass it
 * to Put, which replaces the old one and evicts from the tail until the total fits. Entries are
 * shared and const, so a caller can go on using one that has since been evicted.
 */
#include "engine/net/HttpCache.h"

#include <cctype>
#include <charconv>

namespace engine::net {

namespace {

std::string Stripped(std::string text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  std::size_t start = 0;
  while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start]))) ++start;
  return text.substr(start);
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

HttpCache::Clock::time_point FreshUntil(const HttpCache::Policy& policy,
                                        HttpCache::Clock::time_point now) {
  // A max_age of -1 (not given) lands here too. Returning `now` means stale at once, because Fresh
  // compares with a strict less-than.
  if (policy.no_cache || policy.max_age <= 0) return now;
  return now + std::chrono::seconds(policy.max_age);
}

}  // namespace

HttpCache::Policy HttpCache::ParsePolicy(const std::string& cache_control) {
  Policy policy;
  std::size_t start = 0;
  // For "no-cache, max-age=60" the first comma is at 8, so the second round starts at 9, ends at
  // 20 and leaves start at 21, past the size. An empty piece after a trailing comma matches no
  // directive.
  while (start <= cache_control.size()) {
    std::size_t end = cache_control.find(',', start);
    if (end == std::string::npos) end = cache_control.size();
    const std::string directive = Lower(Stripped(cache_control.substr(start, end - start)));
    start = end + 1;
    if (directive == "no-store") {
      policy.store = false;
    } else if (directive == "no-cache") {
      policy.no_cache = true;
    } else if (directive.rfind("max-age=", 0) == 0) {
      std::string value = directive.substr(8);
      // The length test keeps a lone quote from counting as both the opening and the closing one.
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        value = value.substr(1, value.size() - 2);
      }
      long seconds = 0;
      const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), seconds);
      // A value that is no number counts as stale at once.
      policy.max_age =
          (ec == std::errc() && ptr == value.data() + value.size() && seconds >= 0) ? seconds : 0;
    }
  }
  return policy;
}

HttpCache::Entry HttpCache::Find(const std::string& key) {
  auto it = index_.find(key);
  if (it == index_.end()) return nullptr;
  // splice moves the node without invalidating iterators, so the index needs no update.
  lru_.splice(lru_.begin(), lru_, it->second);
  return it->second->second;
}

std::vector<std::string> HttpCache::ConditionalHeaders(const CachedAnswer& answer) {
  std::vector<std::string> headers;
  if (!answer.etag.empty()) headers.push_back("If-None-Match: " + answer.etag);
  if (!answer.last_modified.empty()) {
    headers.push_back("If-Modified-Since: " + answer.last_modified);
  }
  return headers;
}

HttpCache::Entry HttpCache::Store(const std::string& key, const Response& response,
                                  std::string body, PictureRef picture, Clock::time_point now) {
  const Policy policy = ParsePolicy(response.cache_control);
  const bool validators = !response.etag.empty() || !response.last_modified.empty();
  // Without validators a stale copy could never be confirmed, so it is worth keeping only while
  // max-age makes it fresh. The older copy under the key goes as well, since this answer
  // supersedes it.
  if (!policy.store || (!validators && (policy.no_cache || policy.max_age <= 0))) {
    Remove(key);
    return nullptr;
  }
  auto answer = std::make_shared<CachedAnswer>();
  answer->etag = response.etag;
  answer->last_modified = response.last_modified;
  answer->fresh_until = FreshUntil(policy, now);
  // Measured before body and picture are moved from.
  answer->bytes = key.size() + body.size() + (picture ? picture->rgba.size() : 0);
  answer->body = std::move(body);
  answer->picture = std::move(picture);
  answer->serial = next_serial_++;
  // Put would evict every other entry before dropping this one, so an oversized answer is turned
  // away first.
  if (answer->bytes > max_bytes_) {
    Remove(key);
    return nullptr;
  }
  Put(key, answer);
  return answer;
}

HttpCache::Entry HttpCache::Refresh(const std::string& key, const Entry& old,
                                    const Response& response, Clock::time_point now) {
  const Policy policy = ParsePolicy(response.cache_control);
  // A copy, because others may hold the old entry. The serial is copied too, so an unchanged body
  // keeps its number.
  auto answer = std::make_shared<CachedAnswer>(*old);
  if (!response.etag.empty()) answer->etag = response.etag;
  if (!response.last_modified.empty()) answer->last_modified = response.last_modified;
  // A 304 that says nothing about freshness keeps the rules of the first answer, which
  // we no longer know exactly: ask again next time.
  answer->fresh_until = FreshUntil(policy, now);
  if (!policy.store) {
    Remove(key);
    // Not kept, yet returned: the caller still needs the body that the 304 refers to.
    return answer;
  }
  Put(key, answer);
  return answer;
}

void HttpCache::Remove(const std::string& key) {
  auto it = index_.find(key);
  if (it == index_.end()) return;
  bytes_ -= it->second->second->bytes;
  lru_.erase(it->second);
  // Erased by iterator, not by key: when Trim calls, `key` refers to the string inside the list
  // node just destroyed.
  index_.erase(it);
}

void HttpCache::Put(const std::string& key, Entry entry) {
  // Takes the replaced entry's bytes off the total before the new ones are added.
  Remove(key);
  bytes_ += entry->bytes;
  lru_.emplace_front(key, std::move(entry));
  index_[key] = lru_.begin();
  Trim();
}

void HttpCache::Trim() {
  while (bytes_ > max_bytes_ && !lru_.empty()) Remove(lru_.back().first);
}

// next_serial_ carries on, so a body stored later cannot share a number with one handed out
// earlier.
void HttpCache::Clear() {
  lru_.clear();
  index_.clear();
  bytes_ = 0;
}

void HttpCache::set_max_bytes(std::size_t max_bytes) {
  max_bytes_ = max_bytes;
  Trim();
}

}  // namespace engine::net
