/*
 * Replays one recorded game over HTTP on the loopback address. Start binds the port, builds the
 * documents and the replay clock, registers the routes and then runs the listener and, if wanted,
 * a progress thread. A game document is made for the clock's current position; documents, pictures
 * and store files go through Respond, which applies an injected fault and then cache validation.
 * The admin paths bypass Respond, so no fault can block them. Handlers run on several pool threads
 * at once and share the clock, the fault table and the artwork.
 */
#include "services/kiln-feed/FeedServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/core/Log.h"
#include "services/kiln-feed/CacheHeaders.h"
#include "services/kiln-feed/TeamTable.h"

namespace kilnfeed {
namespace {

// Both paths end in '/', because the routes append a file name or a pattern directly.
constexpr char kGameTracker[] = "/store/lgx/shared/lgx_zt/Kiln/GameTracker/";
constexpr char kBundleFolder[] = "/store/lgx/shared/lgx_zt/Kiln/KilnAssetBundles/";

// Goes through unsigned char because toupper is undefined for negative values, which a plain char
// may hold.
std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The fallback serves for a missing parameter, for text that does not start with a number and for
// one too large for an int, since stoi throws on the last two. Trailing text is ignored: "12abc"
// gives 12.
int IntParam(const httplib::Request& req, const char* name, int fallback) {
  if (!req.has_param(name)) return fallback;
  try {
    return std::stoi(req.get_param_value(name));
  } catch (const std::exception&) {
    return fallback;
  }
}

}  // namespace

FeedServer::FeedServer(const PlayByPlay& pbp, const RecordedGame& game, ServerOptions options)
    : pbp_(pbp), game_(game), options_(std::move(options)) {
  // The start time in HTTP's date form serves as Last-Modified for the pictures. It stays fixed
  // while the server lives, so a restart makes clients that revalidate by date fetch them again.
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char date[64];
  std::strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S GMT", &utc);
  started_http_date_ = date;
}

// A std::thread destroyed while still joinable ends the process, so both threads are joined here
// if nobody called Stop.
FeedServer::~FeedServer() { Stop(); }

// Returns the address with exactly the slash that Start needs to append "store/", or an empty
// string with `error` set. The scheme must be in lower case, and a '/' straight after "://" means
// that the host is missing.
std::string FeedServer::PublicUrl(const std::string& url, std::string* error) {
  const std::size_t scheme = url.find("://");
  const std::string name = scheme == std::string::npos ? "" : url.substr(0, scheme);
  const std::string rest = scheme == std::string::npos ? "" : url.substr(scheme + 3);
  if ((name != "http" && name != "https") || rest.empty() || rest[0] == '/') {
    *error = "--public-url wants an absolute http:// or https:// address, got \"" + url + "\"";
    return "";
  }
  // Refuses control characters and every byte from 0x7f up, so non-ASCII text too. A query or
  // fragment would swallow the path appended later.
  for (unsigned char c : url) {
    if (c <= ' ' || c >= 0x7f || c == '"' || c == '\'' || c == '<' || c == '>' || c == '\\' ||
        c == '?' || c == '#') {
      *error = "--public-url may not hold spaces, quotes, a query or a fragment: \"" + url + "\"";
      return "";
    }
  }
  return url.back() == '/' ? url : url + "/";
}

// Meaningful only after Start has bound the port.
std::string FeedServer::BaseUrl() const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/";
}

// Returns the port in use and throws when the port cannot be bound or the access log cannot be
// opened. The order matters: the documents need the port for their picture addresses, the clock
// needs the documents' elapsed times, and the handlers use both without checking, so listening
// starts last.
int FeedServer::Start() {
  // An answer goes out as headers and body in two writes; without this the body waits for
  // the client to acknowledge the headers, which it delays by tens of milliseconds. Set
  // before binding: the connections take it from the listening socket.
  server_.set_tcp_nodelay(true);
  // Port 0 asks the system for a free port, so the real number is known only after binding.
  if (options_.port == 0) {
    port_ = server_.bind_to_any_port("127.0.0.1");
  } else if (server_.bind_to_port("127.0.0.1", options_.port)) {
    port_ = options_.port;
  }
  // One test for both ways of binding: bind_to_any_port answers a negative number on failure, and
  // a failed bind_to_port leaves port_ untouched.
  if (port_ <= 0) {
    throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(options_.port));
  }
  // A copy, so the options keep what the caller passed.
  DocumentOptions documents = options_.documents;
  // Behind a cache the documents name the cache's address, so the clients' pictures go
  // through it too.
  documents.store_base = (options_.public_url.empty() ? BaseUrl() : options_.public_url) + "store/";
  documents_ = std::make_unique<FeedDocuments>(pbp_, game_, documents);
  clock_ = std::make_unique<ReplayClock>(
      options_.step, options_.speed, options_.pregame,
      ReplayClock::DueTimes(documents_->elapsed(), options_.play_seconds), options_.now);
  Route();
  if (!options_.access_log.empty()) {
    // Appends, so lines of earlier runs stay.
    access_.open(options_.access_log, std::ios::app);
    if (!access_) throw std::runtime_error("cannot write the access log " + options_.access_log);
    // "GET /path 200 1234": what a client asked for and what it got.
    server_.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
      // Workers finish requests in parallel; the lock keeps each line whole. A 304 or a truncated
      // answer is logged with size 0, because its body is not held in res.body.
      std::lock_guard<std::mutex> lock(access_mutex_);
      access_ << req.method << ' ' << req.path << ' ' << res.status << ' ' << res.body.size()
              << std::endl;
    });
  }
  // Every open connection holds a worker while it is kept alive. A tracker reuses a few
  // connections for the whole game (one between polls, a few more for pictures in
  // parallel), so they are kept open across its poll period, with workers to spare: a
  // room of trackers straight at the feed (20 hold some 60 connections) must not leave a
  // newcomer's first document waiting past its time-out, which its start-up never retries.
  server_.new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
  server_.set_keep_alive_timeout(10);
  server_.set_keep_alive_max_count(100000);
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  // Waits until the listener really runs, so that a Stop straight after Start finds a running
  // server to stop.
  while (!server_.is_running() && thread_.joinable()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (options_.progress) progress_ = std::thread([this] { WatchProgress(); });
  return port_;
}

// The order counts. The flag goes first, because injected delays and the progress loop watch it;
// then the listening socket closes, and the open connections are shut down so that their workers
// finish. Only then can the joins return soon. A second call finds no thread left to join.
void FeedServer::Stop() {
  stopping_ = true;
  server_.stop();
  ShutDownConnections();
  if (thread_.joinable()) thread_.join();
  if (progress_.joinable()) progress_.join();
}

void FeedServer::ShutDownConnections() const {
  // A kept-alive connection holds its worker until the keep-alive time-out even after the
  // listening socket closed, so a stop would wait that long for idle clients. Every socket
  // of this process whose own end is the served address is a connection of this server
  // (the listening one is closed by now): shutting them down ends their workers at once.
  if (port_ <= 0) return;
  // Linux lists a process's open descriptors here. Where the folder cannot be read, the loop does
  // not run and idle connections last until the keep-alive time-out.
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
    const std::string name = entry.path().filename().string();
    // Keeps only names made of digits, which stoi can read.
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    const int fd = std::stoi(name);
    sockaddr_in local{};
    socklen_t length = sizeof local;
    // getsockname fails for files and pipes, which drops them. A client socket in this same
    // process has the served address as its peer, not as its own end, so it is left alone.
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0 ||
        length != sizeof local || local.sin_family != AF_INET || ntohs(local.sin_port) != port_ ||
        ntohl(local.sin_addr.s_addr) != INADDR_LOOPBACK) {
      continue;
    }
    sockaddr_in peer{};
    length = sizeof peer;
    // Fails for a socket without a peer, so only connected ones are shut down.
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0) continue;
    // Shut down, not closed: the descriptor still belongs to the worker using it, and closing it
    // here could hit an unrelated file that has since been given the same number. A blocked read
    // returns at once.
    shutdown(fd, SHUT_RDWR);
  }
}

// Blocks until the listener ends. The thread is no longer joinable afterwards, so a later Stop
// skips it.
void FeedServer::Wait() {
  if (thread_.joinable()) thread_.join();
}

std::string FeedServer::StateJson() const {
  // Before Start there are neither documents nor a clock to ask.
  if (!documents_) return "{}";
  // The position is read once, so the score, clock and drive below all describe the same moment.
  const ReplaySummary s = documents_->Summary(clock_->Position());
  nlohmann::json j = {
      {"game", game_.id},           {"home", game_.home},
      {"away", game_.away},         {"mode", clock_->step_mode() ? "step" : "wall"},
      {"speed", clock_->speed()},   {"position", s.position},
      {"plays", s.plays},           {"game_state", s.game_state},
      {"quarter", s.quarter},       {"clock", s.clock},
      {"home_score", s.home_score}, {"away_score", s.away_score},
      {"drive", s.drive_id},        {"last_play", s.last_play},
  };
  nlohmann::json faults = nlohmann::json::array();
  for (const Fault& f : faults_.List()) faults.push_back(f.Describe());
  j["faults"] = faults;
  return j.dump();
}

void FeedServer::WatchProgress() {
  // No row has this number, so the first position is printed even when it is 0.
  int shown = -1;
  while (!stopping_) {
    const int position = clock_->Position();
    if (position != shown) {
      shown = position;
      const ReplaySummary s = documents_->Summary(position);
      std::fprintf(stderr, "kiln-feed: %s row %d/%d %s %s %s %s-%s %s %s\n", game_.id.c_str(),
                   s.position, s.plays, s.quarter.empty() ? "--" : s.quarter.c_str(),
                   s.clock.empty() ? "--:--" : s.clock.c_str(), game_.home.c_str(),
                   s.home_score.c_str(), s.away_score.c_str(), game_.away.c_str(),
                   s.game_state.c_str());
    }
    // Also bounds how long Stop waits for this thread, about a tenth of a second.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

// Takes the answer by value so that a fault can change it. Faults come before validation: a
// spoiled body gets a tag of its own and is not answered with a 304 meant for the intact one. A
// rule is used up by any matching request, even one that ends in a 404.
void FeedServer::Respond(const httplib::Request& req, httplib::Response& res, Answer answer) {
  const std::string path = req.path.empty() ? "" : req.path.substr(1);
  if (std::optional<Fault> fault = faults_.Take(path)) {
    engine::Log("kiln-feed: fault " + fault->Describe() + " on " + req.path);
    switch (fault->kind) {
      case Fault::Kind::kStatus:
        answer = {fault->status, "injected status " + std::to_string(fault->status) + "\n",
                  "text/plain"};
        break;
      case Fault::Kind::kDelay: {
        // In short sleeps, so stopping the server is never held up for long.
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(fault->delay_ms);
        while (!stopping_ && std::chrono::steady_clock::now() < until) {
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        break;
      }
      case Fault::Kind::kTruncate: {
        // The whole length is announced but half the body is sent before the connection
        // closes, so the client sees a transfer cut short.
        auto body = std::make_shared<std::string>(std::move(answer.body));
        res.status = answer.status;
        // The provider runs after this function has returned, so it shares ownership of the body.
        // For 1000 bytes it announces 1000, sends bytes 0 to 499 and returns false, which makes
        // the server drop the connection.
        res.set_content_provider(body->size(), answer.type.c_str(),
                                 [body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                   const std::size_t half = body->size() / 2;
                                   if (offset < half)
                                     sink.write(body->data() + offset, half - offset);
                                   return false;
                                 });
        // Leaves before Validate, so the cut answer carries no ETag or Cache-Control.
        return;
      }
      case Fault::Kind::kMalformed:
        answer.body = FaultTable::Malform(answer.body);
        break;
      case Fault::Kind::kMissing:
        answer.body = FaultTable::RemoveNode(answer.body, fault->arg);
        break;
      case Fault::Kind::kHuge:
        // Replaces the status too, so even a path that would give a 404 delivers the picture.
        answer = {200, FaultTable::HugePng(fault->width, fault->height), "image/png"};
        break;
    }
  }
  res.status = answer.status;
  // Only a 200 gets cache headers and can become a 304. When Validate returns false the response
  // is complete and must stay without a body.
  if (answer.status == 200 && !Validate(req, res, answer)) return;
  res.set_content(answer.body, answer.type.c_str());
}

// Returns true when the body has to be sent, false once it has set a 304. The headers are set
// before the comparison, so the 304 carries them as well.
bool FeedServer::Validate(const httplib::Request& req, httplib::Response& res,
                          const Answer& answer) const {
  // How long each kind may be kept: CacheHeaders. A copy that is still current costs a 304.
  const bool picture = answer.type == "image/png";
  const std::string etag = ETagOf(answer.body);
  res.set_header("ETag", etag);
  res.set_header("Cache-Control",
                 CacheHeaders::For(req.path.empty() ? "" : req.path.substr(1), answer.type));
  // Documents get no date: they change as the replay moves on, while this date stays the same.
  if (picture) res.set_header("Last-Modified", started_http_date_);
  // Matches one tag exactly as it was sent out. A list of tags or a weak tag does not match and
  // just costs a full answer.
  const bool etag_matches =
      req.has_header("If-None-Match") && req.get_header_value("If-None-Match") == etag;
  // The date counts only when the client sent no tag, as HTTP gives If-None-Match precedence. It
  // is compared for equality, so a date from an earlier run brings the picture again.
  const bool unchanged_since = !req.has_header("If-None-Match") && picture &&
                               req.has_header("If-Modified-Since") &&
                               req.get_header_value("If-Modified-Since") == started_http_date_;
  if (!etag_matches && !unchanged_since) return true;
  res.status = 304;
  return false;
}

// The tag depends on the body alone, so a client's copy stays valid across a restart when the
// content is the same. The multiplication is meant to wrap at 64 bits.
std::string FeedServer::ETagOf(const std::string& body) {
  // FNV-1a over the body: equal bodies, equal tags.
  std::uint64_t hash = 1469598103934665603ull;
  for (unsigned char c : body) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  // Room for two quotes, 16 hex digits and the terminator, 19 bytes. The quotes belong to the tag
  // in HTTP.
  char text[24];
  std::snprintf(text, sizeof text, "\"%016llx\"", static_cast<unsigned long long>(hash));
  return text;
}

FeedServer::Answer FeedServer::FacePaintFile(const std::string& relative) const {
  namespace fs = std::filesystem;
  if (options_.bundle_dir.empty()) return {404, "no bundle folder is served\n", "text/plain"};
  // Only plain names below the folder: no empty, "." or ".." steps, no back-slashes or NULs,
  // and the resolved file must still lie inside the folder (symbolic links included).
  std::size_t start = 0;
  // Runs up to and including the size, so a trailing slash yields an empty last step: "a/" gives
  // "a", then "", and is refused. "a/b" gives "a" and "b", then start is 4 and the loop ends.
  while (start <= relative.size()) {
    // Without a further slash find returns npos, which min turns into the end of the text.
    const std::size_t end = std::min(relative.find('/', start), relative.size());
    const std::string step = relative.substr(start, end - start);
    // The set of forbidden characters is built with an explicit length, because its NUL would
    // otherwise end the string early.
    if (step.empty() || step == "." || step == ".." ||
        step.find_first_of(std::string("\\\0", 2)) != std::string::npos) {
      return {404, "not found\n", "text/plain"};
    }
    start = end + 1;
  }
  std::error_code ec;
  // The folder is resolved as well; otherwise a link in its own path would make each file look as
  // if it lay outside.
  const fs::path root = fs::weakly_canonical(options_.bundle_dir, ec);
  const fs::path file = fs::weakly_canonical(root / relative, ec);
  if (ec) return {404, "not found\n", "text/plain"};
  // Compares components, not characters, so a neighbour "bundles2" does not pass for being inside
  // "bundles".
  const auto [root_end, file_it] =
      std::mismatch(root.begin(), root.end(), file.begin(), file.end());
  if (root_end != root.end() || !fs::is_regular_file(file, ec)) {
    return {404, "not found\n", "text/plain"};
  }
  // Read afresh for each request, so a newly packed bundle is served without a restart.
  std::ifstream in(file, std::ios::binary);
  std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return {200, std::move(body), "application/octet-stream"};
}

// Handlers outlive this call, so they copy the small helpers below instead of referring to them.
// Patterns must match the whole path, and their groups arrive in req.matches.
void FeedServer::Route() {
  const auto not_found = [](const std::string& what) {
    return Answer{404, what + " not found\n", "text/plain"};
  };
  const auto png = [](std::string body) { return Answer{200, std::move(body), "image/png"}; };
  // The binary search relies on Teams() being sorted; in an unsorted list known teams could be
  // missed.
  const auto has_team = [this](const std::string& code) {
    const std::vector<std::string> teams = pbp_.Teams();
    return std::binary_search(teams.begin(), teams.end(), code);
  };

  server_.Get(R"(/V2/Game/Drives/([^/]+))", [=, this](const auto& req, auto& res) {
    Respond(req, res,
            req.matches[1] == game_.id ? Answer{200, documents_->Drives(clock_->Position())}
                                       : not_found("game"));
  });
  // A drive that has not begun yet is a 404, so the same address can turn into a 200 as the clock
  // moves on.
  server_.Get(R"(/V2/Game/Plays/([^/]+))", [=, this](const auto& req, auto& res) {
    auto plays = documents_->Plays(req.matches[1], clock_->Position());
    Respond(req, res, plays ? Answer{200, std::move(*plays)} : not_found("drive"));
  });
  server_.Get(R"(/V2/Game/Box/([^/]+))", [=, this](const auto& req, auto& res) {
    Respond(req, res,
            req.matches[1] == game_.id ? Answer{200, documents_->BoxScore(clock_->Position())}
                                       : not_found("game"));
  });

  const std::string tracker = kGameTracker;
  server_.Get(tracker + "team_list_teams.xml", [this](const auto& req, auto& res) {
    Respond(req, res, Answer{200, documents_->TeamList()});
  });
  // One line of three fields: the game id, the simulation flag and the advertisement flag, such as
  // "ID,false,true".
  server_.Get(tracker + "game_id.txt", [this](const auto& req, auto& res) {
    Respond(req, res,
            Answer{200,
                   game_.id + "," + (options_.simulation ? "true" : "false") + "," +
                       (options_.ads ? "true" : "false"),
                   "text/plain"});
  });
  server_.Get(tracker + "sideline_advertisement.png", [=, this](const auto& req, auto& res) {
    Respond(req, res, png(artwork_.SidelineAdvertisement()));
  });
  server_.Get(tracker + "timeout_advertisement.png", [=, this](const auto& req, auto& res) {
    Respond(req, res, png(artwork_.TimeoutAdvertisement()));
  });
  server_.Get(tracker + R"(Helmets/(HOME|AWAY)/([^/]+)_(HOME|AWAY)\.png)",
              [=, this](const auto& req, auto& res) {
                const std::string side = req.matches[1], code = req.matches[2];
                // The side stands in the path twice, as folder and as file ending, and the pattern
                // alone would let HOME/X_AWAY.png through.
                if (side != req.matches[3] || !has_team(code)) {
                  return Respond(req, res, not_found("helmet"));
                }
                Respond(req, res,
                        png(artwork_.Helmet(code, TeamTable::Find(code).color, side == "HOME")));
              });
  server_.Get(R"(/store/lgx/logos/lgx_([^/]+)_light\.png)", [=, this](const auto& req, auto& res) {
    // The code is put in upper case before the lookup, so "abc" in the address finds team "ABC".
    const std::string code = Upper(req.matches[1]);
    if (!has_team(code)) return Respond(req, res, not_found("logo"));
    Respond(req, res, png(artwork_.Logo(code, TeamTable::Find(code).color)));
  });
  server_.Get(R"(/store/headshots/w_(\d+),h_(\d+)/([^/]+)\.png)", [=, this](const auto& req,
                                                                            auto& res) {
    // The portrait crop the feed names and the square one the tracker asks for.
    const std::string size = std::string(req.matches[1]) + "x" + std::string(req.matches[2]);
    // The pattern takes any size, but only these two are drawn. Both are 400 wide, so below only
    // the height is chosen.
    if (size != "400x600" && size != "400x400") {
      return Respond(req, res, not_found("crop"));
    }
    Respond(req, res, png(artwork_.HeadShot(req.matches[3], 400, size == "400x600" ? 600 : 400)));
  });
  // The group may contain slashes, so files in subfolders are reachable; FacePaintFile judges each
  // step of the path.
  server_.Get(std::string(kBundleFolder) + "(.+)", [this](const auto& req, auto& res) {
    Respond(req, res, FacePaintFile(req.matches[1]));
  });
  server_.Get(R"(/redirect/(.*))", [this](const auto& req, auto& res) {
    Respond(req, res,
            Answer{200,
                   "<!doctype html><title>Kiln Sports</title><h1>Kiln Sports</h1>"
                   "<p>The advertisement link of the development feed.</p>\n",
                   "text/html"});
  });

  // Serves both /admin/state and /admin/faults, since the state includes the list of faults.
  const auto state = [this](const httplib::Request&, httplib::Response& res) {
    res.set_content(StateJson(), "application/json");
  };
  // Stepping by hand would conflict with a replay driven by time, hence the 409 on the wall clock.
  const auto step = [this](const httplib::Request& req, httplib::Response& res) {
    if (!clock_->step_mode()) {
      res.status = 409;
      res.set_content("{\"error\":\"the replay runs on the wall clock; start with --step\"}",
                      "application/json");
      return;
    }
    // Without a usable count it moves one row. A negative count becomes 0, and a huge one is
    // capped at the number of rows.
    clock_->Step(std::clamp(IntParam(req, "count", 1), 0, clock_->rows()));
    res.set_content(StateJson(), "application/json");
  };
  // A missing position is an error, because falling back to 0 would silently rewind the replay.
  const auto seek = [this](const httplib::Request& req, httplib::Response& res) {
    if (!req.has_param("position")) {
      res.status = 400;
      res.set_content("{\"error\":\"position is missing\"}", "application/json");
      return;
    }
    clock_->Seek(IntParam(req, "position", 0));
    res.set_content(StateJson(), "application/json");
  };
  const auto add_fault = [this](const httplib::Request& req, httplib::Response& res) {
    std::string error;
    // Either rule=PATTERN%3DKIND... or, easier to write by hand, path=PATTERN&fault=KIND...
    const std::string rule = req.has_param("path")
                                 ? req.get_param_value("path") + "=" + req.get_param_value("fault")
                                 : req.get_param_value("rule");
    std::optional<Fault> fault = FaultTable::Parse(rule, &error);
    if (!fault) {
      res.status = 400;
      // Serialised by the JSON library, so quotes in the message are escaped.
      res.set_content(nlohmann::json{{"error", error}}.dump(), "application/json");
      return;
    }
    faults_.Add(std::move(*fault));
    res.set_content(StateJson(), "application/json");
  };
  const auto clear_faults = [this](const httplib::Request&, httplib::Response& res) {
    faults_.Clear();
    res.set_content(StateJson(), "application/json");
  };
  // Each path is registered for GET and POST alike, so a browser's address bar works as well as a
  // script.
  for (const auto& [path, handler] : std::vector<std::pair<std::string, httplib::Server::Handler>>{
           {"/admin/state", state},
           {"/admin/faults", state},
           {"/admin/step", step},
           {"/admin/seek", seek},
           {"/admin/faults/add", add_fault},
           {"/admin/faults/clear", clear_faults}}) {
    // Copies the handler, because the temporary list it comes from is gone after the loop.
    const auto uncached = [handler = handler](const httplib::Request& req, httplib::Response& res) {
      res.set_header("Cache-Control", CacheHeaders::Admin());
      handler(req, res);
    };
    server_.Get(path, uncached);
    server_.Post(path, uncached);
  }
  server_.Get("/", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(
        "kiln-feed\n"
        "  V2/Game/Drives/{game}  V2/Game/Plays/{drive}  V2/Game/Box/{game}\n"
        "  store/lgx/shared/lgx_zt/Kiln/GameTracker/{team_list_teams.xml,game_id.txt,"
        "sideline_advertisement.png,timeout_advertisement.png,Helmets/...}\n"
        "  store/lgx/logos/lgx_{tri}_light.png  store/headshots/w_400,h_600/{player}.png\n"
        "  store/lgx/shared/lgx_zt/Kiln/KilnAssetBundles/Android/{Android,facepaintbundle}\n"
        "  admin/state  admin/step?count=N  admin/seek?position=N  "
        "admin/faults/add?path=P&fault=KIND"
        "  admin/faults/clear\n",
        "text/plain");
  });
}

}  // namespace kilnfeed
