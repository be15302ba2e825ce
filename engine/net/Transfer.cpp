#include "engine/net/Transfer.h"

#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <mutex>
#include <stdexcept>

namespace engine::net {

void EnsureCurlReady() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
      throw std::runtime_error("network: the HTTP client could not be initialised");
    }
  });
}

std::string Transfer::CheckAddress(const std::string& url) {
  CURLU* parsed = curl_url();
  if (!parsed) return "out of memory";
  std::string reason;
  char* scheme = nullptr;
  if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
    reason = "not a valid address: \"" + url + "\"";
  } else if (curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK) {
    reason = "address without a scheme: \"" + url + "\"";
  } else if (std::string(scheme) != "http" && std::string(scheme) != "https") {
    reason = "only http and https addresses are fetched, not \"" + url + "\"";
  }
  curl_free(scheme);
  curl_url_cleanup(parsed);
  return reason;
}

Transfer::Transfer(const std::string& url, const Options& options)
    : max_body_bytes_(options.max_body_bytes) {
  EnsureCurlReady();
  easy_ = curl_easy_init();
  if (!easy_) throw std::runtime_error("network: cannot create a transfer");
  curl_easy_setopt(easy_, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy_, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy_, CURLOPT_MAXREDIRS, options.max_redirects);
  curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, options.connect_timeout_ms);
  curl_easy_setopt(easy_, CURLOPT_TIMEOUT_MS, options.total_timeout_ms);
  // A declared length over the limit is refused before the body is read.
  curl_easy_setopt(easy_, CURLOPT_MAXFILESIZE_LARGE,
                   static_cast<curl_off_t>(options.max_body_bytes));
  curl_easy_setopt(easy_, CURLOPT_USERAGENT, "kiln");
  // Time-outs must not rely on signals: the engine has other threads.
  curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, error_);
  curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
  curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
  curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
}

Transfer::~Transfer() { curl_easy_cleanup(easy_); }

size_t Transfer::OnBody(char* data, size_t size, size_t count, void* self) {
  auto* t = static_cast<Transfer*>(self);
  const size_t n = size * count;
  if (n > t->max_body_bytes_ - t->body_.size()) {
    t->over_limit_ = true;
    return 0;  // anything short of n makes curl abort the transfer
  }
  t->body_.append(data, n);
  t->received_.store(t->body_.size(), std::memory_order_relaxed);
  return n;
}

size_t Transfer::OnHeader(char* data, size_t size, size_t count, void* self) {
  auto* t = static_cast<Transfer*>(self);
  const size_t n = size * count;
  std::string line(data, n);
  // Every response of a redirect chain starts with its own status line; the last one wins.
  if (line.rfind("HTTP/", 0) == 0) {
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
    t->status_line_ = std::move(line);
    t->body_.clear();
    t->received_.store(0, std::memory_order_relaxed);
    t->expected_.store(0, std::memory_order_relaxed);
  } else if (line.size() > 15 && strncasecmp(line.c_str(), "content-length:", 15) == 0) {
    t->expected_.store(std::strtoull(line.c_str() + 15, nullptr, 10), std::memory_order_relaxed);
  }
  return n;
}

Response Transfer::Finish(CURLcode code) {
  Response r;
  long status = 0;
  curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
  r.status = static_cast<int>(status);
  if (over_limit_ || code == CURLE_FILESIZE_EXCEEDED) {
    r.transport_failed = true;
    r.error =
        "response body is larger than the limit of " + std::to_string(max_body_bytes_) + " bytes";
  } else if (code != CURLE_OK) {
    r.transport_failed = true;
    r.error = error_[0] ? std::string(error_) : std::string(curl_easy_strerror(code));
  } else {
    r.http_failed = status >= 400;
    if (r.http_failed) {
      r.error = status_line_.empty() ? "HTTP status " + std::to_string(status) : status_line_;
    }
  }
  r.body = std::move(body_);
  body_.clear();
  return r;
}

}  // namespace engine::net
