#include "engine/net/Request.h"

#include <curl/curl.h>

#include <mutex>
#include <utility>

#include "engine/net/PictureDecoder.h"
#include "engine/net/Response.h"
#include "engine/net/Transfer.h"

namespace engine::net {

struct Request::State {
  Response response;
  PictureRef picture;
  bool done = false;
  std::uint64_t received = 0;  // once done
  std::uint64_t expected = 0;
  bool wants_picture = false;
  std::size_t max_picture_pixels = 0;
  // Present while the transfer runs; dropped as soon as it ends.
  std::unique_ptr<Transfer> transfer;

  ~State();
  void Complete(CURLcode code);
};

namespace {

// The one curl multi handle that all asynchronous requests share. It lives for the whole
// process: requests held in static storage may still be dropped during exit.
struct Client {
  std::mutex mutex;
  CURLM* multi = nullptr;
  int running = 0;

  static Client& Get() {
    static Client* client = [] {
      EnsureCurlReady();
      auto* c = new Client;
      c->multi = curl_multi_init();
      return c;
    }();
    return *client;
  }
};

std::shared_ptr<Request::State> Failed(std::string error) {
  auto state = std::make_shared<Request::State>();
  state->done = true;
  state->response.transport_failed = true;
  state->response.error = std::move(error);
  return state;
}

std::shared_ptr<Request::State> Start(const std::string& url, const Options& options,
                                      bool wants_picture) {
  if (std::string refused = Transfer::CheckAddress(url); !refused.empty()) {
    return Failed(std::move(refused));
  }
  auto state = std::make_shared<Request::State>();
  state->wants_picture = wants_picture;
  state->max_picture_pixels = options.max_picture_pixels;
  state->transfer = std::make_unique<Transfer>(url, options);
  CURL* easy = state->transfer->easy();
  curl_easy_setopt(easy, CURLOPT_PRIVATE, state.get());
  Client& client = Client::Get();
  std::lock_guard<std::mutex> lock(client.mutex);
  if (CURLMcode rc = curl_multi_add_handle(client.multi, easy); rc != CURLM_OK) {
    state->transfer.reset();
    return Failed(std::string("cannot start the request: ") + curl_multi_strerror(rc));
  }
  ++client.running;
  return state;
}

}  // namespace

Request::State::~State() {
  if (!transfer) return;
  // The last handle went while the transfer was still running: cancel it.
  Client& client = Client::Get();
  std::lock_guard<std::mutex> lock(client.mutex);
  curl_multi_remove_handle(client.multi, transfer->easy());
  --client.running;
}

void Request::State::Complete(CURLcode code) {
  expected = transfer->expected();
  response = transfer->Finish(code);
  received = response.body.size();
  transfer.reset();
  if (wants_picture && !response.transport_failed && !response.http_failed) {
    std::string error;
    picture = DecodePicture(response.body, max_picture_pixels, &error);
    if (picture) {
      response.body.clear();
      response.body.shrink_to_fit();
    } else {
      response.transport_failed = true;
      response.error = std::move(error);
    }
  }
  done = true;
}

void Pump() {
  Client& client = Client::Get();
  std::lock_guard<std::mutex> lock(client.mutex);
  if (client.running == 0) return;
  int still_running = 0;
  curl_multi_perform(client.multi, &still_running);
  int queued = 0;
  while (CURLMsg* message = curl_multi_info_read(client.multi, &queued)) {
    if (message->msg != CURLMSG_DONE) continue;
    CURL* easy = message->easy_handle;
    const CURLcode code = message->data.result;
    Request::State* state = nullptr;
    curl_easy_getinfo(easy, CURLINFO_PRIVATE, &state);
    curl_multi_remove_handle(client.multi, easy);
    --client.running;
    state->Complete(code);
  }
}

int RunningRequests() {
  Client& client = Client::Get();
  std::lock_guard<std::mutex> lock(client.mutex);
  return client.running;
}

Request GetText(const std::string& url, const Options& options) {
  return Request(Start(url, options, false));
}

Request GetPicture(const std::string& url, const Options& options) {
  return Request(Start(url, options, true));
}

Request::Request() : Request(Failed("empty request")) {}
Request::Request(std::shared_ptr<State> state) : state_(std::move(state)) {}

bool Request::IsDone() const { return state_->done; }
bool Request::TransportFailed() const { return state_->response.transport_failed; }
bool Request::HttpFailed() const { return state_->response.http_failed; }
int Request::Status() const { return state_->response.status; }
const std::string& Request::Error() const { return state_->response.error; }
const std::string& Request::Text() const { return state_->response.body; }
PictureRef Request::Picture() const { return state_->picture; }
std::uint64_t Request::BytesReceived() const {
  return state_->transfer ? state_->transfer->received() : state_->received;
}
std::uint64_t Request::BytesExpected() const {
  return state_->transfer ? state_->transfer->expected() : state_->expected;
}

}  // namespace engine::net
