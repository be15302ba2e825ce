#pragma once

// The development game-data service and resource store for one recorded game, on
// loopback. Paths, as the module's default build settings address them:
//   V2/Game/Drives/{game}, V2/Game/Plays/{drive}, V2/Game/Box/{game}
//   store/lgx/shared/lgx_zt/Kiln/GameTracker/ team_list_teams.xml, game_id.txt,
//     sideline_advertisement.png, timeout_advertisement.png,
//     Helmets/HOME/{TRI}_HOME.png, Helmets/AWAY/{TRI}_AWAY.png
//   store/lgx/logos/lgx_{tri}_light.png, store/headshots/w_400,h_600/{player}.png
//   store/lgx/shared/lgx_zt/Kiln/KilnAssetBundles/... (the files of the bundle folder, when
//     one is given: Android/Android, the manifest bundle, and Android/{bundle})
//   redirect/... (a small page standing in for the advertisement link)
//   admin/state, admin/step[?count=N], admin/seek?position=N, admin/faults,
//   admin/faults/add?path=PATTERN&fault=KIND[:ARG][#COUNT] (or rule=, see FaultTable.h),
//   admin/faults/clear

#include <httplib.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "services/kiln-feed/Artwork.h"
#include "services/kiln-feed/FaultTable.h"
#include "services/kiln-feed/FeedDocuments.h"
#include "services/kiln-feed/PlayByPlay.h"
#include "services/kiln-feed/ReplayClock.h"

namespace kilnfeed {

struct ServerOptions {
  int port = 8765;  // 0 picks a free one
  bool step = false;
  double speed = 1.0;
  double pregame = 60.0;       // replay seconds before the kick-off
  double play_seconds = 20.0;  // replay seconds each row takes besides its game time
  bool simulation = false;     // the game id file's two switches
  bool ads = false;
  std::string bundle_dir;  // served as the bundle folder; empty: nothing there
  std::string access_log;  // one line per request appended here; empty: none
  // The address clients reach the service at, ending in '/', written into the documents
  // (head shots); empty: the service's own loopback address. See PublicUrl().
  std::string public_url;
  bool progress = true;  // a line on stderr whenever the replay moves
  DocumentOptions documents;
  ReplayClock::Now now;  // for tests; null: the steady clock
};

class FeedServer {
 public:
  // Connections served at once (each kept-alive connection holds one).
  static constexpr int kWorkers = 256;

  // `url` as a public base address ("http://edge.example:8080/", a trailing '/' added), or
  // empty with `error` set: only absolute http and https addresses without a query,
  // fragment, spaces or quotes, since it is written into every plays document.
  static std::string PublicUrl(const std::string& url, std::string* error);

  FeedServer(const PlayByPlay& pbp, const RecordedGame& game, ServerOptions options);
  ~FeedServer();
  FeedServer(const FeedServer&) = delete;
  FeedServer& operator=(const FeedServer&) = delete;

  // Binds 127.0.0.1 and serves on a thread of its own; returns the port. Throws
  // std::runtime_error when the port cannot be bound.
  int Start();
  void Stop();
  // Blocks until Stop().
  void Wait();

  int port() const { return port_; }
  std::string BaseUrl() const;
  FaultTable& faults() { return faults_; }
  ReplayClock& clock() { return *clock_; }
  const FeedDocuments& documents() const { return *documents_; }
  std::string StateJson() const;

 private:
  struct Answer {
    int status = 200;
    std::string body;
    std::string type = "application/xml";
  };

  void Route();
  // Answers with `answer` unless a fault rule for the path spoils it.
  void Respond(const httplib::Request& req, httplib::Response& res, Answer answer);
  // Adds the caching headers of a 200 answer; false when the client's copy is still
  // current and the answer became a 304 without a body.
  bool Validate(const httplib::Request& req, httplib::Response& res, const Answer& answer) const;
  static std::string ETagOf(const std::string& body);
  Answer FacePaintFile(const std::string& relative) const;
  void WatchProgress();
  void ShutDownConnections() const;

  const PlayByPlay& pbp_;
  const RecordedGame& game_;
  ServerOptions options_;
  httplib::Server server_;
  std::unique_ptr<FeedDocuments> documents_;
  std::unique_ptr<ReplayClock> clock_;
  FaultTable faults_;
  Artwork artwork_;
  std::thread thread_;
  std::thread progress_;
  std::atomic<bool> stopping_{false};
  std::mutex access_mutex_;
  std::ofstream access_;
  // The pictures' "Last-Modified": they are drawn the same from the start on.
  std::string started_http_date_;
  int port_ = 0;
};

}  // namespace kilnfeed
