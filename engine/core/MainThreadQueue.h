#pragma once

#include <functional>

namespace engine {

// Work that a platform thread (an encoder finishing a file, a capture device) hands back to
// the main thread. The world runs everything posted at the start of each frame, before any
// hook or task of that frame, so a callback may start tasks as main-thread code does.
class MainThreadQueue {
 public:
  // From any thread.
  static void Post(std::function<void()> work);
  // On the main thread: runs what was posted so far, in order. Work posted while it runs
  // waits for the next call. An exception from one item is logged and the rest still run.
  static void Drain();
  // Items posted and not yet run.
  static int Pending();
};

}  // namespace engine
