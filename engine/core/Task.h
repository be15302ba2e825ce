#pragma once

// Resumable tasks as C++20 coroutines, stepped by the world's scheduler between frames:
//
//   engine::Task Panel::FadeIn() {
//     co_await engine::Seconds(0.5f);
//     co_await engine::Until([this] { return ready_; });
//     co_await LoadPicture(url);      // another task, run to its end
//   }
//
// A task belongs to the component that started it and ends when that component is
// destroyed. An exception that escapes a task is logged and ends that task only.

#include <coroutine>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <utility>

#include "engine/core/Object.h"

namespace engine {

struct TaskRoot;

class [[nodiscard]] Task {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct FinalAwaiter {
    bool await_ready() noexcept { return false; }
    std::coroutine_handle<> await_suspend(Handle h) noexcept {
      auto next = h.promise().continuation;
      return next ? next : std::noop_coroutine();
    }
    void await_resume() noexcept {}
  };

  struct promise_type {
    std::coroutine_handle<> continuation;
    TaskRoot* root = nullptr;
    std::exception_ptr exception;

    Task get_return_object() { return Task(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { exception = std::current_exception(); }
  };

  Task() = default;
  explicit Task(Handle h) : handle_(h) {}
  Task(Task&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Task& operator=(Task&& o) noexcept {
    if (this != &o) {
      Reset();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  ~Task() { Reset(); }

  bool valid() const { return static_cast<bool>(handle_); }
  Handle release() { return std::exchange(handle_, {}); }

  // Awaiting a task runs it inside the caller's task; the caller continues when it ends.
  struct Awaiter {
    Handle child;
    bool await_ready() const noexcept { return !child || child.done(); }
    std::coroutine_handle<> await_suspend(Handle parent) noexcept {
      child.promise().continuation = parent;
      child.promise().root = parent.promise().root;
      return child;
    }
    void await_resume() {
      if (child && child.promise().exception) std::rethrow_exception(child.promise().exception);
    }
  };
  Awaiter operator co_await() & noexcept { return Awaiter{handle_}; }
  Awaiter operator co_await() && noexcept { return Awaiter{handle_}; }

 private:
  void Reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

// Shared view of a started task, for waiting on it or checking it from outside.
class TaskHandle {
 public:
  struct State {
    bool done = false;
    bool failed = false;
    TaskRoot* root = nullptr;  // while the task runs
  };
  TaskHandle() = default;
  explicit TaskHandle(std::shared_ptr<State> s) : state_(std::move(s)) {}
  bool done() const { return !state_ || state_->done; }
  bool failed() const { return state_ && state_->failed; }
  void Stop();

  struct Awaiter;
  Awaiter operator co_await() const;

 private:
  friend class Scheduler;
  std::shared_ptr<State> state_;
};

// What a suspended task waits for.
struct Wait {
  enum class Kind { kNextFrame, kSeconds, kUntil, kEndOfFrame };
  Kind kind = Kind::kNextFrame;
  double until_time = 0;
  std::function<bool()> condition;
};

namespace detail {
// Records the wait on the task's root; the scheduler resumes `h` when it is due.
void Suspend(Task::Handle h, Wait wait);
}  // namespace detail

struct WaitAwaiter {
  Wait wait;
  bool ready = false;
  bool await_ready() const noexcept { return ready; }
  void await_suspend(Task::Handle h) { detail::Suspend(h, std::move(wait)); }
  void await_resume() const noexcept {}
};

// Resumes on the next frame.
WaitAwaiter NextFrame();
// Resumes on the first frame at least `seconds` of game time later.
WaitAwaiter Seconds(double seconds);
// Resumes after this frame's rendering.
WaitAwaiter EndOfFrame();
// Resumes on the first frame the condition holds (at once when it already does).
WaitAwaiter Until(std::function<bool()> condition);
// Resumes on the first frame the work of another thread is done. Prefer it to an Until
// whose lambda is written inside the co_await: GCC 12 frees such a lambda's captures while
// the wait still holds them.
WaitAwaiter UntilReady(std::shared_future<void> work);

struct TaskHandle::Awaiter : WaitAwaiter {};

}  // namespace engine
