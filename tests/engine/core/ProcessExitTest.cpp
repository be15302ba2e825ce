// A program's own ending under the leak check: a clean run keeps its exit code, a leak still
// fails the run with the sanitizer's report, and the checker failing to stop the threads does
// not.

#include <gtest/gtest.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "engine/core/ProcessExit.h"

namespace {

struct Ending {
  int code = -1;
  std::string output;
};

// Runs `body` in a child process whose stderr is captured, ending it through FinishProcess.
// A traced child is one the leak checker's tracer cannot attach to, so its check fails as
// when the tracer crashes.
template <typename Body>
Ending EndChild(int code, Body body, bool traced = false) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return {};
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    if (traced) ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    dup2(pipe_fds[1], STDERR_FILENO);
    close(pipe_fds[0]);
    body();
    _exit(kiln::core::FinishProcess(code));
  }
  close(pipe_fds[1]);
  Ending e;
  char buffer[4096];
  ssize_t n;
  while ((n = read(pipe_fds[0], buffer, sizeof buffer)) > 0) e.output.append(buffer, n);
  close(pipe_fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) == pid && WIFSTOPPED(status))
    ptrace(PTRACE_CONT, pid, nullptr, WSTOPSIG(status) == SIGTRAP ? 0 : WSTOPSIG(status));
  e.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return e;
}

int* g_kept = nullptr;

TEST(ProcessExitTest, ACleanRunKeepsItsCodeALeakFailsItAndACheckerFailureDoesNot) {
  const Ending clean = EndChild(3, [] { g_kept = new int[16]; });
  EXPECT_EQ(clean.code, 3) << clean.output;
  EXPECT_EQ(clean.output.find("LeakSanitizer"), std::string::npos) << clean.output;

#if defined(__SANITIZE_ADDRESS__)
  const Ending leak = EndChild(0, [] {
    int* lost = new int[16];
    lost[0] = 1;
    lost = nullptr;
  });
  EXPECT_NE(leak.code, 0) << leak.output;
  EXPECT_NE(leak.output.find("detected memory leaks"), std::string::npos) << leak.output;

  const Ending checker_failed = EndChild(
      4, [] { g_kept = new int[16]; }, /*traced=*/true);
  EXPECT_EQ(checker_failed.code, 4) << checker_failed.output;
  EXPECT_NE(checker_failed.output.find("LeakSanitizer has encountered a fatal error"),
            std::string::npos)
      << checker_failed.output;
#endif
}

}  // namespace
