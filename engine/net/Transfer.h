#pragma once

// One configured curl transfer, shared by the blocking call and the asynchronous requests
// so both run under the same rules: http and https only, verified certificates, bounded
// redirects, time-outs and a body-size limit. Internal to the net library.

#include <curl/curl.h>

#include <cstddef>
#include <string>
#include <vector>

#include "engine/net/Options.h"
#include "engine/net/Response.h"

namespace engine::net {

// Makes curl's process-wide set-up happen once, whichever thread gets here first.
void EnsureCurlReady();

class Transfer {
 public:
  // Empty when `url` may be fetched; else why it is refused. Nothing is sent either way.
  static std::string CheckAddress(const std::string& url);

  // `url` must have passed CheckAddress. `headers` are sent as given ("Name: value").
  Transfer(const std::string& url, const Options& options,
           const std::vector<std::string>& headers = {});
  ~Transfer();
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  CURL* easy() const { return easy_; }

  // Turns curl's result for this transfer into a response; the body moves out.
  Response Finish(CURLcode code);

 private:
  static size_t OnBody(char* data, size_t size, size_t count, void* self);
  static size_t OnHeader(char* data, size_t size, size_t count, void* self);

  CURL* easy_ = nullptr;
  std::string body_;
  std::string status_line_;
  std::string etag_;
  std::string last_modified_;
  std::string cache_control_;
  curl_slist* headers_ = nullptr;
  std::size_t max_body_bytes_;
  bool over_limit_ = false;
  char error_[CURL_ERROR_SIZE] = {};
};

}  // namespace engine::net
