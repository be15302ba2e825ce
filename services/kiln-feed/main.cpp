// kiln-feed: replays a recorded game as the game-data service and resource store.

#include <pthread.h>

#include <CLI/CLI.hpp>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <iostream>
#include <memory>
#include <thread>

#include "engine/core/ClockFile.h"
#include "engine/core/Log.h"
#include "engine/core/ProcessExit.h"
#include "services/kiln-feed/FeedServer.h"
#include "services/kiln-feed/PlayByPlay.h"

namespace {

// Turns the command line into a running server and returns the exit code: 0 after a normal stop or
// a listing, 2 for a rejected public address, fault rule or game id, 1 for an exception such as an
// unreadable CSV or a port that cannot be bound. Errors the option parser finds itself return the
// parser's own code.
int Main(int argc, char** argv) {
  CLI::App app{
      "kiln-feed: the development game-data service and resource store. Replays one game of "
      "a recorded play-by-play CSV on 127.0.0.1, on the wall clock times --speed or one row "
      "per request to /admin/step with --step."};
  std::string pbp_path;
  std::string game_id;
  bool list_games = false;
  std::vector<std::string> fault_rules;
  // Options bind straight to these fields, so the struct's initial values are the defaults, and
  // capture_default_str() copies them into the help text; changing a default there changes both.
  kilnfeed::ServerOptions options;
  app.add_option("--pbp", pbp_path, "play-by-play CSV (the columns of shared/data/pbp/)")
      ->required()
      ->check(CLI::ExistingFile);
  app.add_option("--game", game_id, "game id to replay (default: the file's first game)");
  app.add_flag("--list-games", list_games, "list the games of the file and exit");
  app.add_option("--port", options.port, "port on 127.0.0.1; 0 picks a free one")
      ->capture_default_str()
      ->check(CLI::Range(0, 65535));
  app.add_flag("--step", options.step, "advance one row per request to /admin/step");
  // Must be above zero. At 2, the default 60 replay seconds of pregame pass in 30 wall seconds.
  app.add_option("--speed", options.speed, "replay speed factor over the wall clock")
      ->capture_default_str()
      ->check(CLI::PositiveNumber);
  app.add_option("--pregame", options.pregame, "replay seconds before the kick-off")
      ->capture_default_str()
      ->check(CLI::NonNegativeNumber);
  // Zero is allowed, a negative value is not, because the clock needs due times that never
  // decrease. With the default 20, a row 35 game seconds after the previous one comes 55 replay
  // seconds after it.
  app.add_option("--play-seconds", options.play_seconds,
                 "replay seconds between rows besides the game clock")
      ->capture_default_str()
      ->check(CLI::NonNegativeNumber);
  app.add_flag("--simulation", options.simulation, "game id file switches simulation mode on");
  app.add_flag("--ads", options.ads, "game id file switches time-out advertisements on");
  app.add_option("--fault", fault_rules,
                 "PATTERN=KIND[:ARG][#COUNT], KIND one of status:CODE delay:MS truncate "
                 "malformed missing:NAME huge:WxH (repeatable)");
  app.add_option("--bundle-dir", options.bundle_dir,
                 "bundle folder (holding Android/) served under "
                 "store/lgx/shared/lgx_zt/Kiln/KilnAssetBundles/")
      ->check(CLI::ExistingDirectory);
  app.add_option("--access-log", options.access_log,
                 "append one line per request to this file: METHOD PATH STATUS BYTES");
  app.add_option("--week", options.documents.week, "week text of the documents");
  app.add_option("--venue", options.documents.venue, "venue text of the box score");
  app.add_option("--kickoff", options.documents.kickoff,
                 "kick-off timestamp of the box score, YYYY-MM-DDTHH:MM:SS");
  // Kept apart from options.public_url so that only the checked form, with its trailing slash,
  // reaches the server; left empty, the loopback address is used.
  std::string public_url;
  app.add_option("--public-url", public_url,
                 "the base address clients reach the service at (a cache in front of it), "
                 "written into the documents, e.g. http://127.0.0.1:8080/");
  std::string clock_file;
  app.add_option("--clock-file", clock_file,
                 "replay on the virtual clock that `kiln run --clock-file FILE` publishes "
                 "(times --speed) instead of the wall clock");
  bool quiet = false;
  app.add_flag("--quiet", quiet, "no progress line");
  CLI11_PARSE(app, argc, argv);
  options.progress = !quiet;

  if (!public_url.empty()) {
    std::string error;
    options.public_url = kilnfeed::FeedServer::PublicUrl(public_url, &error);
    if (options.public_url.empty()) {
      std::cerr << "kiln-feed: " << error << "\n";
      return 2;
    }
  }

  // Rules are parsed before the recording is loaded, so a bad one ends the run early; they wait
  // here until there is a server to take them.
  std::vector<kilnfeed::Fault> faults;
  for (const std::string& rule : fault_rules) {
    std::string error;
    auto fault = kilnfeed::FaultTable::Parse(rule, &error);
    if (!fault) {
      std::cerr << "kiln-feed: " << error << "\n";
      return 2;
    }
    faults.push_back(*fault);
  }

  try {
    const kilnfeed::PlayByPlay pbp = kilnfeed::PlayByPlay::Load(pbp_path);
    if (list_games) {
      for (const auto& g : pbp.games()) {
        std::printf("%s %s %s %s %zu\n", g.id.c_str(), g.home.c_str(), g.away.c_str(),
                    g.date.c_str(), g.rows.size());
      }
      return 0;
    }
    // front() needs at least one game, which holds because Load() throws on a file without a play.
    // The pointer refers into pbp, which must outlive the server.
    const kilnfeed::RecordedGame* game = game_id.empty() ? &pbp.games().front() : pbp.Find(game_id);
    if (!game) {
      std::cerr << "kiln-feed: " << pbp_path << " has no game " << game_id
                << " (--list-games lists them)\n";
      return 2;
    }
    // INT and TERM are taken by sigwait below, never by a handler: every thread the server
    // starts inherits the blocked set, and stopping happens on the main thread.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    // From here on a signal stays pending until sigwait takes it, so one that arrives during
    // startup still stops the service.
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
    std::unique_ptr<engine::ClockFile> clock;
    if (!clock_file.empty()) {
      clock = std::make_unique<engine::ClockFile>(clock_file);
      // Captures the pointer by reference, so clock must be declared before the server and outlive
      // it. Without a clock file, options.now stays null and the steady clock is used.
      options.now = [&clock] { return clock->Read(); };
    }
    kilnfeed::FeedServer server(pbp, *game, options);
    // Added before Start(), so even the first request meets the rules.
    for (auto& fault : faults) server.faults().Add(fault);
    const int port = server.Start();
    // Prints the port actually bound, which matters with --port 0. The flush lets a program
    // reading through a pipe see the line at once, since the main thread then blocks.
    std::printf("listening on http://127.0.0.1:%d/\n", port);
    std::fflush(stdout);
    int signal_number = 0;
    sigwait(&stop_signals, &signal_number);
    // A client's idle kept-alive connection holds its worker until the keep-alive ends;
    // stopping waits a second for the rest, not for those.
    std::promise<void> stopped;
    std::future<void> done = stopped.get_future();
    // Detached because joining would wait as long as Stop() does, and destroying a joinable thread
    // terminates the process.
    std::thread([&server, &stopped] {
      server.Stop();
      stopped.set_value();
    }).detach();
    if (done.wait_for(std::chrono::seconds(1)) != std::future_status::ready) {
      // Returning here would destroy the server and the promise while the detached thread still
      // uses them. _Exit skips destructors and stdio flushing, hence the explicit flush first.
      std::fflush(nullptr);
      std::_Exit(0);
    }
  } catch (const std::exception& e) {
    std::cerr << "kiln-feed: " << e.what() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return kiln::core::FinishProcess(Main(argc, argv)); }
