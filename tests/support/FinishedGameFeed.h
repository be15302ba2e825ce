#pragma once

// A kiln-feed server in this process serving a recorded game that is over, in simulation
// mode, on a free loopback port: what replays of a whole game run against.

#include "services/kiln-feed/FeedServer.h"

namespace kiln::test {

inline kilnfeed::ServerOptions FinishedGameOptions() {
  kilnfeed::ServerOptions options;
  options.port = 0;
  options.step = true;
  options.progress = false;
  options.simulation = true;
  return options;
}

struct FinishedGameFeed {
  FinishedGameFeed(const kilnfeed::PlayByPlay& pbp, const kilnfeed::RecordedGame& game)
      : server(pbp, game, FinishedGameOptions()) {
    server.Start();
    server.clock().Seek(static_cast<int>(game.rows.size()));  // the last row: the final
  }
  kilnfeed::FeedServer server;
};

}  // namespace kiln::test
