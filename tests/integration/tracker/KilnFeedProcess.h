#pragma once

// The development feed as its own process: kiln-feed is started on a free port of
// 127.0.0.1 in step mode, and the test moves its replay and injects faults through its
// admin paths.

#include <fcntl.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace kiln::test {

inline constexpr char kGameId[] = "2018020400";

class KilnFeedProcess {
 public:
  // Extra arguments go after the standard ones (--pbp, --game, --port 0, --step).
  explicit KilnFeedProcess(const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args = {KILN_FEED_BIN, "--pbp", KILN_PBP_FILE, "--game", kGameId,
                                     "--port",      "0",     "--step",      "--quiet"};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("no pipe for kiln-feed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
      close(out[0]);
      pid_ = -1;
      throw std::runtime_error("kiln-feed cannot be started");
    }
    // Its first line names the address; a feed that says nothing within 20 s is broken.
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      pollfd p{out[0], POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      char buf[256];
      const ssize_t n = read(out[0], buf, sizeof buf);
      if (n <= 0) break;
      line.append(buf, static_cast<std::size_t>(n));
    }
    close(out[0]);
    const std::string prefix = "listening on http://127.0.0.1:";
    if (line.rfind(prefix, 0) != 0) {
      Stop();
      throw std::runtime_error("kiln-feed did not start: \"" + line + "\"");
    }
    port_ = std::stoi(line.substr(prefix.size()));
  }
  ~KilnFeedProcess() { Stop(); }
  KilnFeedProcess(const KilnFeedProcess&) = delete;
  KilnFeedProcess& operator=(const KilnFeedProcess&) = delete;

  int port() const { return port_; }
  std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

  // An admin or service path; the JSON of the replay state for admin paths.
  nlohmann::json Admin(const std::string& path, const httplib::Params& params = {}) const {
    httplib::Client client("127.0.0.1", port_);
    client.set_connection_timeout(5);
    auto res = client.Get(path, params, httplib::Headers{});
    if (!res || res->status != 200) throw std::runtime_error("kiln-feed refused " + path);
    return nlohmann::json::parse(res->body);
  }
  std::string Get(const std::string& path) const {
    httplib::Client client("127.0.0.1", port_);
    auto res = client.Get(path);
    return res ? res->body : "";
  }
  // The replay moved on by `count` rows; the state after it.
  nlohmann::json Step(int count = 1) const {
    return Admin("/admin/step", {{"count", std::to_string(count)}});
  }
  nlohmann::json Seek(int position) const {
    return Admin("/admin/seek", {{"position", std::to_string(position)}});
  }
  // `fault` as kiln-feed writes it: status:500, delay:MS, truncate, malformed, missing:NAME,
  // with #COUNT for the number of requests it spoils.
  void AddFault(const std::string& path, const std::string& fault) const {
    Admin("/admin/faults/add", {{"path", path}, {"fault", fault}});
  }
  void ClearFaults() const { Admin("/admin/faults/clear"); }

 private:
  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }

  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace kiln::test
