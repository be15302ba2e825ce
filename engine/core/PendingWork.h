#pragma once

#include <cstdint>
#include <utility>

namespace engine {

// Work running off the main thread whose result a frame will pick up: a request on the
// network, a bundle read from the cache or checked against its hash, pictures decoded, the
// tracking of the camera picture of this frame. A worker holds a Token from the moment the
// job is asked for until its result is where the main thread looks for it, then lets go.
//
// A loop on a virtual clock (the headless runner) calls Await after each frame, so its
// clock lets the wall time pass that this work takes instead of racing past it: a headless
// run then sees each result about when a run on the wall clock would. A loop on the wall
// clock never calls it; its frames wait for nobody.
class PendingWork {
 public:
  class Token {
   public:
    Token() = default;
    ~Token() { Release(); }
    Token(Token&& other) noexcept : held_(other.held_) { other.held_ = false; }
    Token& operator=(Token&& other) noexcept;
    Token(const Token&) = delete;
    Token& operator=(const Token&) = delete;

    // Ends the job: its result is in place. Once only; later calls do nothing.
    void Release();
    bool held() const { return held_; }

   private:
    friend class PendingWork;
    bool held_ = false;
  };

  // From any thread: a job starts.
  [[nodiscard]] static Token Begin();

  // `work` as a job that is pending from now until it has run, on whatever thread runs it
  // (std::async, a worker): the token ends as the call returns.
  template <class F>
  static auto Counted(F work) {
    return [token = Begin(), work = std::move(work)](auto&&... args) mutable {
      struct End {
        Token& token;
        ~End() { token.Release(); }
      } end{token};
      return work(std::forward<decltype(args)>(args)...);
    };
  }

  // Jobs begun and not yet ended.
  static int Count();
  // Jobs ended since the process started.
  static std::uint64_t Ended();

  // For the one loop that steps a virtual clock: blocks until a job ends, or `max_seconds`
  // of wall time have passed. Returns at once when nothing is pending, or when a job ended
  // since the last call (its result is waiting for the next frame).
  static void Await(double max_seconds);
};

}  // namespace engine
