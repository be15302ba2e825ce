#pragma once

// When to try a failed download again. After a failure the next attempt is due `first`
// seconds later; each further failure doubles the wait, up to `longest`. A success, or an
// attempt in progress, makes nothing due. Times are whatever clock the caller keeps (the
// game clock for the module), in seconds.
//
//   if (logoRetry.Due(now)) { logoRetry.Started(); StartTask(LoadLogo()); }
//   ... in LoadLogo: failed ? logoRetry.Failed(now) : logoRetry.Succeeded();

namespace engine::net {

class RetryBackoff {
 public:
  explicit RetryBackoff(double first = 5, double longest = 120)
      : first_(first), longest_(longest) {}

  void Started() { running_ = true; }
  void Failed(double now);
  void Succeeded();

  // A failure waits to be retried and its time has come.
  bool Due(double now) const { return !running_ && failures_ > 0 && now >= next_; }
  int failures() const { return failures_; }
  // When the next attempt is due; meaningful while failures() > 0.
  double next() const { return next_; }

 private:
  double first_;
  double longest_;
  int failures_ = 0;
  double next_ = 0;
  bool running_ = false;
};

}  // namespace engine::net
