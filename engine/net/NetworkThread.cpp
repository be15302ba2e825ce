/*
 * Runs HTTP transfers on one background thread and picture decoding on another. Submit queues a
 * job in incoming_; RunTransfers moves it to active_, drives it through one curl multi handle,
 * then passes it to to_decode_ or straight to Finish, where RunDecoder's jobs end up too.
 * TakeFinished collects the results. mutex_ guards the queues between threads and the cancel flag,
 * while active_ is touched by the transfer loop without a lock. A cancelled job may be dropped
 * without ever reaching finished_.
 */
#include "engine/net/NetworkThread.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "engine/net/PictureDecoder.h"
#include "engine/net/Transfer.h"

namespace engine::net {

namespace {

// The most connections kept open for reuse; a tracker talks to two or three servers.
constexpr long kKeptConnections = 16;

}  // namespace

Job::Job() = default;
Job::~Job() = default;

NetworkThread& NetworkThread::Get() {
  // Never deleted, because both threads loop without end and keep using the members until the
  // process exits.
  static NetworkThread* thread = new NetworkThread;
  return *thread;
}

NetworkThread::NetworkThread() {
  EnsureCurlReady();
  multi_ = curl_multi_init();
  curl_multi_setopt(multi_, CURLMOPT_MAXCONNECTS, kKeptConnections);
  // The threads start last, since RunTransfers uses multi_ at once.
  transfer_thread_ = std::thread([this] { RunTransfers(); });
  decode_thread_ = std::thread([this] { RunDecoder(); });
}

void NetworkThread::Submit(std::shared_ptr<Job> job) {
  // Taken before the job is queued, as the transfer thread may pick it up as soon as the lock is
  // free.
  job->pending = PendingWork::Begin();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    incoming_.push_back(std::move(job));
  }
  // Ends the poll in RunTransfers early; otherwise a new job could wait up to its 1000 ms limit.
  curl_multi_wakeup(multi_);
}

void NetworkThread::Cancel(const std::shared_ptr<Job>& job) {
  // Set before cancel_requested_, so the sweep that sees the request also sees this job's flag.
  job->cancelled = true;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    cancel_requested_ = true;
  }
  curl_multi_wakeup(multi_);
}

std::vector<std::shared_ptr<Job>> NetworkThread::TakeFinished() {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::exchange(finished_, {});
}

void NetworkThread::Finish(std::shared_ptr<Job> job) {
  // The main thread owns the job once it is queued; the token ends after that.
  PendingWork::Token pending = std::move(job->pending);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    finished_.push_back(std::move(job));
  }
  finished_one_.notify_all();
  pending.Release();
}

void NetworkThread::WaitForFinished(std::chrono::nanoseconds max) {
  std::unique_lock<std::mutex> lock(mutex_);
  // Returns at once when results are already waiting, and leaves them for TakeFinished.
  finished_one_.wait_for(lock, max, [this] { return !finished_.empty(); });
}

void NetworkThread::RunTransfers() {
  for (;;) {
    std::vector<std::shared_ptr<Job>> incoming;
    bool sweep = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      incoming.swap(incoming_);
      sweep = std::exchange(cancel_requested_, false);
    }
    for (auto& job : incoming) {
      if (job->cancelled) continue;
      try {
        job->transfer = std::make_unique<Transfer>(job->url, job->options, job->headers);
        job->transfer->ReportProgressTo(&job->progress);
      } catch (const std::exception& e) {
        job->response.transport_failed = true;
        job->response.error = e.what();
        Finish(std::move(job));
        continue;
      }
      // The raw pointer leads from a completed handle back to its job; active_ keeps that job
      // alive meanwhile.
      curl_easy_setopt(job->transfer->easy(), CURLOPT_PRIVATE, job.get());
      if (CURLMcode rc = curl_multi_add_handle(multi_, job->transfer->easy()); rc != CURLM_OK) {
        job->transfer.reset();
        job->response.transport_failed = true;
        job->response.error = std::string("cannot start the request: ") + curl_multi_strerror(rc);
        Finish(std::move(job));
        continue;
      }
      active_.push_back(std::move(job));
    }
    if (sweep) {
      // Runs after the new jobs are added, so one cancelled just after joining is caught too. The
      // handle must leave the multi handle before its transfer is destroyed.
      std::erase_if(active_, [this](const std::shared_ptr<Job>& job) {
        if (!job->cancelled) return false;
        curl_multi_remove_handle(multi_, job->transfer->easy());
        job->transfer.reset();
        return true;
      });
    }

    int still_running = 0;
    curl_multi_perform(multi_, &still_running);
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
      if (message->msg != CURLMSG_DONE) continue;
      // Copied out first, because removing the handle invalidates the message.
      CURL* easy = message->easy_handle;
      const CURLcode code = message->data.result;
      Job* raw = nullptr;
      curl_easy_getinfo(easy, CURLINFO_PRIVATE, &raw);
      curl_multi_remove_handle(multi_, easy);
      auto it = std::find_if(active_.begin(), active_.end(),
                             [raw](const std::shared_ptr<Job>& j) { return j.get() == raw; });
      if (it == active_.end()) continue;
      std::shared_ptr<Job> job = std::move(*it);
      active_.erase(it);
      job->response = job->transfer->Finish(code);
      job->transfer.reset();
      connections_ += job->response.connects;
      ++transfers_;
      const Response& r = job->response;
      // Failed answers and a 304, which carries no body, have nothing to decode and finish
      // directly.
      if (job->wants_picture && !job->cancelled && !r.transport_failed && !r.http_failed &&
          r.status != 304) {
        {
          std::lock_guard<std::mutex> lock(mutex_);
          to_decode_.push_back(std::move(job));
        }
        decode_wanted_.notify_one();
      } else {
        Finish(std::move(job));
      }
    }
    // Sleeps until a socket is ready, a time-out is due or the main thread wakes us.
    curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
  }
}

void NetworkThread::RunDecoder() {
  for (;;) {
    std::shared_ptr<Job> job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      decode_wanted_.wait(lock, [this] { return !to_decode_.empty(); });
      job = std::move(to_decode_.front());
      to_decode_.erase(to_decode_.begin());
    }
    // A job cancelled while waiting here skips decoding but still goes through Finish.
    if (!job->cancelled) {
      std::string error;
      // Decodes outside the lock, so transfers and the main thread are not held up.
      job->picture = DecodePicture(job->response.body, job->options.max_picture_pixels, &error);
      if (job->picture) {
        job->response.body.clear();
        // clear() alone keeps the capacity; this asks for the downloaded bytes to be released.
        job->response.body.shrink_to_fit();
      } else {
        job->response.transport_failed = true;
        job->response.error = std::move(error);
      }
    }
    Finish(std::move(job));
  }
}

}  // namespace engine::net
