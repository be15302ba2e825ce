#pragma once

// The thread every asynchronous transfer runs on: one curl multi handle, so connections
// (and name look-ups) are kept and reused between requests, and time-outs count only the
// transfer's own time, whatever the main thread is doing. Pictures are decoded on a second
// thread, so neither a frame nor the other transfers wait for a large one. Finished jobs
// wait in a queue until the main thread takes them. Internal to the net library.

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/PendingWork.h"
#include "engine/core/Picture.h"
#include "engine/net/Options.h"
#include "engine/net/Response.h"
#include "engine/net/Transfer.h"

namespace engine::net {

struct Job {
  // Set before submitting; read-only afterwards.
  std::string url;
  Options options;
  bool wants_picture = false;
  std::vector<std::string> headers;

  // The network thread's while the job runs.
  std::unique_ptr<Transfer> transfer;
  // Written by the worker threads before the job is queued as finished.
  Response response;
  PictureRef picture;
  // Counted by the transfer as the body arrives; read by the main thread meanwhile.
  TransferProgress progress;

  // Set by the main thread when nobody wants the answer any more.
  std::atomic<bool> cancelled{false};
  // Held from submitting until the job is queued as finished (or dropped).
  PendingWork::Token pending;

  Job();
  ~Job();
};

class NetworkThread {
 public:
  // Started on first use; lives for the whole process, since requests held in static
  // storage may still be dropped while it exits.
  static NetworkThread& Get();

  void Submit(std::shared_ptr<Job> job);
  // Stops the transfer soon; the job is never handed back.
  void Cancel(const std::shared_ptr<Job>& job);
  // Jobs finished since the last call, in the order they finished.
  std::vector<std::shared_ptr<Job>> TakeFinished();
  // Waits until a finished job is queued or `max` has passed.
  void WaitForFinished(std::chrono::nanoseconds max);

  // New connections opened and transfers run since the process started.
  long connections_opened() const { return connections_.load(); }
  long transfers() const { return transfers_.load(); }

 private:
  NetworkThread();
  void RunTransfers();
  void RunDecoder();
  void Finish(std::shared_ptr<Job> job);

  CURLM* multi_ = nullptr;
  std::mutex mutex_;
  std::condition_variable decode_wanted_;
  std::condition_variable finished_one_;
  std::vector<std::shared_ptr<Job>> incoming_;
  std::vector<std::shared_ptr<Job>> to_decode_;
  std::vector<std::shared_ptr<Job>> finished_;
  bool cancel_requested_ = false;
  // The transfer thread's own list.
  std::vector<std::shared_ptr<Job>> active_;
  std::atomic<long> connections_{0};
  std::atomic<long> transfers_{0};
  std::thread transfer_thread_;
  std::thread decode_thread_;
};

}  // namespace engine::net
