#pragma once

// One configured curl transfer, shared by the blocking call and the asynchronous requests
// so both run under the same rules: http and https only, verified certificates, bounded
// redirects, time-outs and a body-size limit. Internal to the net library.

#include <curl/curl.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/net/Options.h"
#include "engine/net/Response.h"

namespace engine::net {

// Makes curl's process-wide set-up happen once, whichever thread gets here first.
void EnsureCurlReady();

// How far a transfer got: body bytes received so far and the length the server announced
// (0 when it did not say).
struct TransferProgress {
  std::atomic<std::uint64_t> received{0};
  std::atomic<std::uint64_t> expected{0};
};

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
  // Body bytes received and the announced length are counted into `progress`, which the
  // caller keeps (it outlives the transfer and is read from other threads).
  void ReportProgressTo(TransferProgress* progress) { progress_ = progress; }

  // Turns curl's result for this transfer into a response; the body moves out.
  Response Finish(CURLcode code);

 private:
  static size_t OnBody(char* data, size_t size, size_t count, void* self);
  static size_t OnHeader(char* data, size_t size, size_t count, void* self);
  void Append(const char* data, std::size_t n);
  void DropBody();
  std::size_t BodySize() const { return received_; }

  CURL* easy_ = nullptr;
  // A body of announced length goes into one buffer of that size; one of unknown length
  // into pieces, joined once it is complete, so what a transfer holds never runs past the
  // limit by more than a piece (a growing buffer would keep twice the body while it moves).
  std::string body_;
  std::vector<std::string> pieces_;
  std::size_t received_ = 0;
  std::string status_line_;
  std::string etag_;
  std::string last_modified_;
  std::string cache_control_;
  curl_slist* headers_ = nullptr;
  std::size_t max_body_bytes_;
  bool over_limit_ = false;
  TransferProgress own_progress_;
  TransferProgress* progress_ = &own_progress_;
  char error_[CURL_ERROR_SIZE] = {};
};

}  // namespace engine::net
