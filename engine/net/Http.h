#pragma once

// HTTP for the engine and the module: asynchronous requests (Request.h), the blocking GET
// that the XML documents are fetched with, and the percent-encoding that keeps outside text
// from changing the shape of an address.
//
// Every request, blocking or not, fetches http and https addresses only, verifies server
// certificates, follows at most a few redirects, gives up after its connect and total
// time-outs and stops reading a body at its size limit (Options.h).

#include <string>

#include "engine/net/Options.h"
#include "engine/net/Request.h"
#include "engine/net/Response.h"
#include "engine/net/UrlEncoding.h"

namespace engine::net {

// Fetches `url` and waits for the whole answer, at most the total time-out.
Response BlockingGet(const std::string& url, const Options& options = Options());

}  // namespace engine::net
