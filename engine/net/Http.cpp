/*
 * Runs one transfer on the calling thread with curl_easy_perform; an address that CheckAddress
 * refuses becomes a failed response without a transfer.
 */
#include "engine/net/Http.h"

#include "engine/net/Transfer.h"

namespace engine::net {

Response BlockingGet(const std::string& url, const Options& options) {
  if (std::string refused = Transfer::CheckAddress(url); !refused.empty()) {
    Response r;
    r.transport_failed = true;
    r.error = std::move(refused);
    return r;
  }
  Transfer transfer(url, options);
  return transfer.Finish(curl_easy_perform(transfer.easy()));
}

}  // namespace engine::net
