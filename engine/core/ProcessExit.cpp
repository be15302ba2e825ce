#include "engine/core/ProcessExit.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#include <sanitizer/lsan_interface.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#endif

namespace kiln::core {

#if defined(__SANITIZE_ADDRESS__)
namespace {

enum class Stage { kRunning, kChecking, kLeaksFound };

std::atomic<Stage> g_stage{Stage::kRunning};
std::atomic<int> g_code{0};

// Called by the sanitizer before it ends the process. Only a failure of the checker itself,
// while no leak has been found, is turned into the run's own ending.
void OnSanitizerDeath() {
  if (g_stage.load() != Stage::kChecking) return;
  static const char kLine[] =
      "The leak checker's thread tracer failed while checking for leaks; the run ends with "
      "its own exit code\n";
  (void)!write(STDERR_FILENO, kLine, sizeof kLine - 1);
  _exit(g_code.load());
}

}  // namespace

int FinishProcess(int code) {
  std::fflush(nullptr);
  g_code = code;
  g_stage = Stage::kChecking;
  __sanitizer_set_death_callback(OnSanitizerDeath);
  if (__lsan_do_recoverable_leak_check() != 0) g_stage = Stage::kLeaksFound;
  // Ends the process with the report when leaks were found; otherwise marks the check done,
  // so that the handler at exit does not run it again.
  __lsan_do_leak_check();
  g_stage = Stage::kRunning;
  return code;
}
#else
int FinishProcess(int code) { return code; }
#endif

}  // namespace kiln::core
