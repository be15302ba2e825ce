/*
 * Keeps two time sources, a steady wall clock and the last published run time, and lets one flag
 * pick which of them Now() returns. PublishRunTime() also records run time and clock time as a
 * pair in a ring, which WhenRunWas() searches from the newest entry back. The flag and the run
 * time are atomics; the ring has its own mutex.
 */
#include "engine/audio/AudioClock.h"

#include <array>
#include <atomic>
#include <chrono>
#include <mutex>

namespace engine::audio {

namespace {

std::atomic<bool> g_follow{false};
std::atomic<double> g_run_time{0};

// Frame starts as (run time, clock time), newest at `g_next - 1`.
struct FrameStart {
  double run = 0;
  double clock = 0;
};
constexpr int kFrames = 512;
std::mutex g_history_mutex;
std::array<FrameStart, kFrames> g_history;
long long g_next = 0;

double Steady() {
  static const auto start = std::chrono::steady_clock::now();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

double AudioClock::Now() { return g_follow.load() ? g_run_time.load() : Steady(); }

bool AudioClock::FollowsRun() { return g_follow.load(); }

void AudioClock::FollowRun(bool follow) { g_follow.store(follow); }

void AudioClock::PublishRunTime(double seconds) {
  g_run_time.store(seconds);
  const double clock = Now();
  std::lock_guard lock(g_history_mutex);
  if (g_next > 0 && g_history[(g_next - 1) % kFrames].run > seconds) g_next = 0;  // a new run
  g_history[g_next % kFrames] = {seconds, clock};
  ++g_next;
}

std::optional<double> AudioClock::WhenRunWas(double run_seconds) {
  std::lock_guard lock(g_history_mutex);
  for (long long i = g_next - 1; i >= 0 && i >= g_next - kFrames; --i) {
    const FrameStart& f = g_history[i % kFrames];
    // The tolerance lets a time that falls a rounding error short of a frame's start still match
    // it. For a frame at run 2.0 and clock 10.0, asking for 2.25 gives 10.25.
    if (f.run <= run_seconds + 1e-9) return f.clock + (run_seconds - f.run);
  }
  return std::nullopt;
}

double AudioClock::RunTime() { return g_run_time.load(); }

}  // namespace engine::audio
