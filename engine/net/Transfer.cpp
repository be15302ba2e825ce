/*
 * Carries one HTTP fetch through a curl easy handle, from configuration to a finished Response.
 * While the handle obtained from easy() runs, curl passes header lines to OnHeader and body bytes
 * to OnBody; both find their Transfer through the user-data pointer, so the object must outlive
 * the run. OnBody checks the size limit before Append stores anything, and a new status line
 * discards what the previous response left. Finish comes last: it combines curl's result code with
 * the collected state and moves the body out.
 */
#include "engine/net/Transfer.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace engine::net {

// A failed set-up throws out of call_once, which leaves the flag unset, so the next call tries
// again.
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
  // With flags 0 curl neither guesses a missing scheme nor takes one it does not support, so
  // "example.com/a" already fails here. The scheme comparison below is for those curl does know,
  // such as ftp.
  if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
    reason = "not a valid address: \"" + url + "\"";
  } else if (curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK) {
    reason = "address without a scheme: \"" + url + "\"";
  } else if (std::string(scheme) != "http" && std::string(scheme) != "https") {
    reason = "only http and https addresses are fetched, not \"" + url + "\"";
  }
  // scheme is still null if the address did not parse; curl_free accepts that.
  curl_free(scheme);
  curl_url_cleanup(parsed);
  return reason;
}

Transfer::Transfer(const std::string& url, const Options& options,
                   const std::vector<std::string>& headers)
    : max_body_bytes_(options.max_body_bytes) {
  EnsureCurlReady();
  easy_ = curl_easy_init();
  // The destructor does not run after a throw here, but nothing is held yet: headers_ is still
  // null.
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
  for (const std::string& header : headers) {
    // The append returns null on failure and leaves the old list intact, so only a non-null result
    // may replace headers_; otherwise the list could no longer be freed.
    if (curl_slist* grown = curl_slist_append(headers_, header.c_str())) headers_ = grown;
  }
  if (headers_) curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers_);
}

Transfer::~Transfer() {
  // curl does not copy the header list, so the handle that refers to it goes first.
  curl_easy_cleanup(easy_);
  curl_slist_free_all(headers_);
}

namespace {
constexpr std::size_t kPieceBytes = 1u << 20;
}  // namespace

// Stores n bytes that OnBody has already checked against the limit. The body stays in body_ while
// it fits that buffer; once pieces_ is in use, everything goes there until DropBody.
void Transfer::Append(const char* data, std::size_t n) {
  received_ += n;
  if (pieces_.empty()) {
    const std::uint64_t announced = progress_->expected.load(std::memory_order_relaxed);
    if (body_.empty() && announced >= n && announced <= max_body_bytes_) {
      body_.reserve(static_cast<std::size_t>(announced));
    }
    if (body_.capacity() - body_.size() >= n) {
      body_.append(data, n);
      return;
    }
    // Unknown length, or more than was announced: what came so far is the first piece.
    if (!body_.empty()) pieces_.push_back(std::exchange(body_, std::string()));
  }
  while (n > 0) {
    if (pieces_.empty() || pieces_.back().size() == pieces_.back().capacity()) {
      pieces_.emplace_back().reserve(kPieceBytes);
    }
    // The first piece may be the old body_ with room left. With a capacity of 5000 and 4800 bytes
    // held, a block of 300 puts 200 here and the other 100 into a new piece.
    std::string& last = pieces_.back();
    const std::size_t take = std::min(n, last.capacity() - last.size());
    last.append(data, take);
    data += take;
    n -= take;
  }
}

void Transfer::DropBody() {
  // Swapping with a temporary gives the buffer back, where clear() could keep its capacity.
  std::string().swap(body_);
  pieces_.clear();
  received_ = 0;
}

size_t Transfer::OnBody(char* data, size_t size, size_t count, void* self) {
  auto* t = static_cast<Transfer*>(self);
  const size_t n = size * count;
  // received_ never exceeds the limit, so the subtraction cannot wrap, whereas adding n to it
  // might. With a limit of 100 and 90 received, 10 more bytes pass and 11 are refused.
  if (n > t->max_body_bytes_ - t->BodySize()) {
    t->over_limit_ = true;
    t->DropBody();  // refused whole: nothing of it is kept while curl winds down
    return 0;       // anything short of n makes curl abort the transfer
  }
  t->Append(data, n);
  t->progress_->received.store(t->BodySize(), std::memory_order_relaxed);
  return n;
}

size_t Transfer::OnHeader(char* data, size_t size, size_t count, void* self) {
  auto* t = static_cast<Transfer*>(self);
  const size_t n = size * count;
  std::string line(data, n);
  while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
  // Every response of a redirect chain starts with its own status line; the last one wins.
  if (line.rfind("HTTP/", 0) == 0) {
    t->status_line_ = std::move(line);
    t->DropBody();
    t->etag_.clear();
    t->last_modified_.clear();
    t->cache_control_.clear();
    t->progress_->received.store(0, std::memory_order_relaxed);
    t->progress_->expected.store(0, std::memory_order_relaxed);
    return n;
  }
  const std::size_t colon = line.find(':');
  if (colon == std::string::npos) return n;
  std::string name = line.substr(0, colon);
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::size_t start = colon + 1;
  while (start < line.size() && std::isspace(static_cast<unsigned char>(line[start]))) ++start;
  std::string value = line.substr(start);
  if (name == "content-length") {
    // Text that is not a number gives 0, the value for an unknown length. A number too large for
    // the type gives the maximum; Append reserves nothing for a length over the limit.
    t->progress_->expected.store(std::strtoull(value.c_str(), nullptr, 10),
                                 std::memory_order_relaxed);
  } else if (name == "etag") {
    t->etag_ = std::move(value);
  } else if (name == "last-modified") {
    t->last_modified_ = std::move(value);
  } else if (name == "cache-control") {
    // Several lines of it add up.
    t->cache_control_ += (t->cache_control_.empty() ? "" : ", ") + value;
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
    // Only a completed exchange can fail by status: a 404 sets http_failed and leaves
    // transport_failed alone, and its body is still handed over.
    r.http_failed = status >= 400;
    if (r.http_failed) {
      r.error = status_line_.empty() ? "HTTP status " + std::to_string(status) : status_line_;
    }
  }
  if (pieces_.empty()) {
    r.body = std::move(body_);
  } else {
    r.body.reserve(received_);
    for (std::string& piece : pieces_) {
      r.body += piece;
      // Each piece is freed as soon as it is copied, not after the whole join.
      std::string().swap(piece);
    }
  }
  DropBody();
  r.etag = etag_;
  r.last_modified = last_modified_;
  r.cache_control = cache_control_;
  curl_easy_getinfo(easy_, CURLINFO_NUM_CONNECTS, &r.connects);
  return r;
}

}  // namespace engine::net
