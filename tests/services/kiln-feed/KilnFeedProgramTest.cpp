// The kiln-feed program itself: the first line it prints, the admin page, --list-games.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>

#include "engine/net/Http.h"

namespace {

// Starts the program with its stdout on a pipe; stops it when the test ends.
class Program {
 public:
  // The arguments are taken by value because execv wants pointers to mutable characters, and these
  // copies live until the call.
  explicit Program(std::vector<std::string> args) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(fds[1], STDOUT_FILENO);
      close(fds[0]);
      close(fds[1]);
      std::vector<char*> argv{const_cast<char*>(KILN_FEED_PROGRAM)};
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(KILN_FEED_PROGRAM, argv.data());
      // Reached only if execv failed. _exit skips the exit handlers and stream buffers the child
      // inherited from the test process.
      _exit(127);
    }
    // While the parent held the write end open, reading would never reach the end of the output,
    // even after the program had gone.
    close(fds[1]);
    out_ = fdopen(fds[0], "r");
  }
  ~Program() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
    }
    if (out_) fclose(out_);
  }
  // Keeps the newline, so an empty string means the end of the output and not a blank line.
  std::string Line() {
    char buffer[512];
    return out_ && fgets(buffer, sizeof buffer, out_) ? buffer : "";
  }
  // Exit status once the program has ended by itself.
  int Wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    // The process has been collected, so the destructor must not signal or wait for this id again.
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  FILE* out_ = nullptr;
};

class KilnFeedProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(KILN_PBP_FILE)) << "no recording at " << KILN_PBP_FILE;
  }
};

TEST_F(KilnFeedProgramTest, PrintsItsAddressAndAnswersOnIt) {
  Program feed({"--pbp", KILN_PBP_FILE, "--game", "2018020400", "--port", "0", "--step", "--quiet",
                "--fault", "V2/Game/Box/*=status:502#1"});
  // Blocks until the program has printed its address, so the requests below need no retry.
  const std::string line = feed.Line();
  std::smatch m;
  ASSERT_TRUE(std::regex_match(line, m, std::regex(R"(listening on (http://127\.0\.0\.1:\d+/)\n)")))
      << line;
  const std::string base = m[1];
  // The fault's count of one is used up here, so the same request succeeds next time.
  EXPECT_EQ(engine::net::BlockingGet(base + "V2/Game/Box/2018020400").status, 502);
  EXPECT_EQ(engine::net::BlockingGet(base + "V2/Game/Box/2018020400").status, 200);
  const engine::net::Response state = engine::net::BlockingGet(base + "admin/step");
  EXPECT_NE(state.body.find("\"position\":1"), std::string::npos) << state.body;
}

TEST_F(KilnFeedProgramTest, ListsGamesAndRejectsUnknownOnes) {
  Program list({"--pbp", KILN_PBP_FILE, "--list-games"});
  std::string all, line;
  while (!(line = list.Line()).empty()) all += line;
  // Waited for only after the output is drained, since a program blocked on a full pipe would
  // never end.
  EXPECT_EQ(list.Wait(), 0);
  EXPECT_NE(all.find("2018020400 NE PHI 2018-02-04 198\n"), std::string::npos) << all;
  EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 5);  // the games of the recording

  Program unknown({"--pbp", KILN_PBP_FILE, "--game", "1999", "--port", "0"});
  // Bad arguments must end the program by itself with status 2; a server that started anyway would
  // leave this wait hanging.
  EXPECT_EQ(unknown.Wait(), 2);
  Program bad_fault({"--pbp", KILN_PBP_FILE, "--fault", "nonsense"});
  EXPECT_EQ(bad_fault.Wait(), 2);
}

}  // namespace
