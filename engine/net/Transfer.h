#pragma once

// One configured curl transfer, shared by the blocking call and the asynchronous requests
// so both run under the same rules: http and https only, verified certificates, bounded
// redirects, time-outs and a body-size limit. Internal to the net library.

#include <curl/curl.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/net/Options.h"
#include "engine/net/Response.h"

namespace engine::net {

// Makes curl's process-wide set-up happen once, whichever thread gets here first.
void EnsureCurlReady();

class Transfer {
 public:
  // Empty when `url` may be fetched; else why it is refused. Nothing is sent either way.
  static std::string CheckAddress(const std::string& url);

  // `url` must have passed CheckAddress.
  Transfer(const std::string& url, const Options& options);
  ~Transfer();
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  CURL* easy() const { return easy_; }
  // Read while the transfer runs, possibly from another thread than the one receiving.
  std::uint64_t received() const { return received_.load(std::memory_order_relaxed); }
  std::uint64_t expected() const { return expected_.load(std::memory_order_relaxed); }

  // Turns curl's result for this transfer into a response; the body moves out.
  Response Finish(CURLcode code);

 private:
  static size_t OnBody(char* data, size_t size, size_t count, void* self);
  static size_t OnHeader(char* data, size_t size, size_t count, void* self);

  CURL* easy_ = nullptr;
  std::string body_;
  std::string status_line_;
  std::size_t max_body_bytes_;
  bool over_limit_ = false;
  std::atomic<std::uint64_t> received_{0};
  std::atomic<std::uint64_t> expected_{0};
  char error_[CURL_ERROR_SIZE] = {};
};

}  // namespace engine::net
