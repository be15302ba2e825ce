// What one poll costs the frame it runs in: parsing the three game documents at the size
// they reach by the last poll of a game, and the whole poll (three blocking fetches over
// loopback, parsing, one play handed over, the box score published). Each figure is also
// given as a share of the 16.7 ms frame budget ("frame_share").

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/tracker/PollLoop.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/settings/SharedSettings.h"
#include "engine/xml/Document.h"
#include "host/ModuleSetup.h"
#include "module/common/BuildSettings.h"
#include "module/tracker/feeds/BoxScoreDocument.h"
#include "module/tracker/feeds/DrivesDocument.h"
#include "module/tracker/feeds/GameController.h"
#include "module/tracker/feeds/PlaysDocument.h"

namespace {

using kiln::bench::kFrameSeconds;

// A full game: 4 quarters of 6 or 7 drives, every drive with its graphic.
std::string LastDrives() {
  std::string x =
      R"(<?xml version="1.0" encoding="utf-8"?><Drives Id="2018020400" Week="SB">)"
      R"(<AwayTeam Id="29" TriCode="PHI" Name="Eagles"/>)"
      R"(<HomeTeam Id="19" TriCode="NE" Name="Patriots"/><Unavailable>false</Unavailable>)";
  // Ids count down across the quarters without restarting: 27 to 22 in the fourth, 21 to 15 in the
  // third, 14 to 9 in the second and 8 to 2 in the first. The newest drive, 27, is the one
  // LastPlays describes; being odd, it belongs to NE.
  int id = 27;
  for (int q = 4; q >= 1; --q) {
    x += "<Quarter Heading=\"Quarter " + std::to_string(q) + "\" Abbreviation=\"Q" +
         std::to_string(q) + "\">";
    for (int d = 0; d < (q % 2 ? 7 : 6); ++d, --id) {
      x += "<Drive Id=\"2018020400-" + std::to_string(id) + "\" Team=\"" + (id % 2 ? "NE" : "PHI") +
           "\" FinalPlay=\"12\" StartTime=\"09:22\" From=\"NE 25\" To=\"PHI 31\" Yards=\"44\" "
           "Plays=\"9\" Duration=\"4:51\" FirstDowns=\"3\" Result=\"Field Goal\">"
           "<Graphic Start=\"25\" End=\"69\" Negative=\"false\" RedZone=\"false\" "
           "EndZone=\"false\" ScoreType=\"FG\"/></Drive>";
    }
    x += "</Quarter>";
  }
  return x + "</Drives>";
}

// The final drive: 14 plays of two or three players each.
std::string LastPlays() {
  std::string x = R"(<?xml version="1.0" encoding="utf-8"?><Plays Id="2018020400-27">)"
                  R"(<Drive Yards="42" Plays="14" Duration="2:09" FirstDowns="2" Start="NE 9">)"
                  R"(<Team TriCode="NE" Name="Patriots"/></Drive>)";
  // Plays go in newest first, like the drives. For p = 4 the down is 4 % 4 + 1 = 1, the start NE
  // 21 and the time 0:14; 10 + p stays between 11 and 24, so the seconds need no padding.
  for (int p = 14; p >= 1; --p) {
    x += "<Play Down=\"" + std::to_string(p % 4 + 1) + "-10\" Start=\"NE " +
         std::to_string(9 + 3 * p) + "\" Type=\"PASS\" Time=\"0:" + std::to_string(10 + p) +
         "\" Quarter=\"Q4\"><Description>(0:" + std::to_string(10 + p) +
         ") (Shotgun) T.Brady pass deep middle intended for R.Gronkowski INTERCEPTED by "
         "M.Jenkins at PHI 5. M.Jenkins to PHI 5 for no gain (C.Hogan).</Description><Players>";
    // Odd plays get three players and even ones two, 35 cards in all. The picture number p * 10 +
    // k differs for every card because k stays below 10: p = 14, k = 1 gives player141.
    for (int k = 0; k < 2 + p % 2; ++k) {
      x += "<PlayerCardXml><Name>Player Name " + std::to_string(k) + "</Name><ShortName>P.Name" +
           std::to_string(k) +
           "</ShortName><ImageUrl>http://127.0.0.1:8765/store/headshots/t_headshot/"
           "w_400,h_600/player" +
           std::to_string(p * 10 + k) +
           ".png</ImageUrl><Position>WR</Position><Team>Patriots</Team>"
           "<TeamTricode>NE</TeamTricode></PlayerCardXml>";
    }
    x += "</Players></Play>";
  }
  return x + "</Plays>";
}

std::string LastBox() {
  std::string x =
      R"(<?xml version="1.0" encoding="utf-8"?><Boxscore><Id>2018020400</Id><State>final</State>)"
      R"(<DownDistance>1st &amp; 10</DownDistance><Down>1st &amp; 10, PHI 49</Down>)"
      R"(<Quarter>4th</Quarter><Yardline>PHI 49</Yardline><Venue>U.S. Bank Stadium</Venue>)"
      R"(<Clock>00:00</Clock><GameState>FINAL</GameState>)"
      R"(<Timestamp>2018-02-05T02:28:00Z</Timestamp><Week>SB</Week>)"
      R"(<HomeTeam TriCode="NE" FullName="New England Patriots" Record="13-3" Score="33" Timeouts="0"/>)"
      R"(<AwayTeam TriCode="PHI" FullName="Philadelphia Eagles" Record="13-3" Score="41" Timeouts="1"/>)";
  // Every row must fill its six places: a shorter one would be padded with null pointers, which
  // the inner loop below would append to a string.
  const char* groups[][6] = {
      {"Total Yards", "Passing", "Rushing", "Plays", "Yards per Play", "Red Zone"},
      {"First Downs", "Passing First Downs", "Rushing First Downs", "Penalty First Downs",
       "Third Downs", "Fourth Downs"},
      {"Penalties", "Turnovers", "Fumbles Lost", "Interceptions", "Sacks", "Possession"}};
  for (const auto& group : groups) {
    x += "<Stats>";
    for (const char* name : group) {
      // The std::string wrapper is needed because two plain character pointers cannot be joined
      // with +. Max is the sum of both sides, 613 + 538 = 1151.
      x += std::string("<Stat Name=\"") + name +
           "\" Home=\"613\" HomeValue=\"613\" Away=\"538\" AwayValue=\"538\" Max=\"1151\"/>";
    }
    x += "</Stats>";
  }
  return x + "</Boxscore>";
}

// Built at the first call and kept until the program ends. The server's handlers call this and its
// two siblings from other threads, which works because C++ runs the initialisation of a local
// static once, even with concurrent callers.
const std::string& Drives() {
  static const std::string d = LastDrives();
  return d;
}
const std::string& Plays() {
  static const std::string p = LastPlays();
  return p;
}
const std::string& Box() {
  static const std::string b = LastBox();
  return b;
}

// Call this after the timed loop, when iterations() is the final count. With 0.5 s over 1000
// iterations, a parse takes 0.0005 s, and divided by 1/60 s that is a share of 0.03.
void FrameShare(benchmark::State& state, double seconds) {
  state.counters["frame_share"] = seconds / static_cast<double>(state.iterations()) / kFrameSeconds;
}

// Keeps its own clock beside the library's, as FrameShare needs the total in seconds. That total
// covers parsing and whatever read does, including freeing what read creates; doc itself is
// destroyed after the clock is read, so its release counts only in the library's time.
template <class Read>
void Parse(benchmark::State& state, const std::string& text, Read read) {
  double total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    engine::xml::Document doc;
    doc.LoadXml(text);
    read(doc);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["bytes"] = static_cast<double>(text.size());
  FrameShare(state, total);
}

void BM_ParseLastDrives(benchmark::State& state) {
  Parse(state, Drives(),
        [](const engine::xml::Document& d) { benchmark::DoNotOptimize(feeds::ReadQuarters(d)); });
}
BENCHMARK(BM_ParseLastDrives);

void BM_ParseLastPlays(benchmark::State& state) {
  // Stands for the drive LastPlays was written for, with the same id and team as the first entry
  // of LastDrives. It is set up once, outside the timing.
  MarlGameDriveTracker::Drive drive;
  drive.Id = "2018020400-27";
  drive.Team = "NE";
  Parse(state, Plays(), [&](const engine::xml::Document& d) {
    // A new list for each pass, so ReadPlays starts from an empty one and the work stays the same
    // in every iteration.
    std::vector<std::shared_ptr<MarlGamePlayTracker::Play>> plays;
    feeds::ReadPlays(d, drive, plays);
    benchmark::DoNotOptimize(plays);
  });
}
BENCHMARK(BM_ParseLastPlays);

void BM_ParseLastBoxScore(benchmark::State& state) {
  Parse(state, Box(),
        [](const engine::xml::Document& d) { benchmark::DoNotOptimize(feeds::ReadBoxScore(d)); });
}
BENCHMARK(BM_ParseLastBoxScore);

// The whole poll against a service on loopback.
void BM_WholePollOnLoopback(benchmark::State& state) {
  engine::SetStderrLogging(false);
  httplib::Server server;
  // The paths carry the game id and the drive id found in the documents, so they must change
  // together with LastDrives and LastPlays. No other path has a handler, so httplib answers 404
  // for anything else, addresses under store/ included.
  server.Get("/V2/Game/Drives/2018020400", [](const httplib::Request&, httplib::Response& r) {
    r.set_content(Drives(), "application/xml");
  });
  server.Get("/V2/Game/Plays/2018020400-27", [](const httplib::Request&, httplib::Response& r) {
    r.set_content(Plays(), "application/xml");
  });
  server.Get("/V2/Game/Box/2018020400", [](const httplib::Request&, httplib::Response& r) {
    r.set_content(Box(), "application/xml");
  });
  // Binding comes first so that the port the system picks is known before the thread starts.
  // listen_after_bind blocks until the server is stopped, hence the thread, and the loop below
  // waits until requests can be answered.
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread thread([&] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // The closing slash matters: MeasurePolls and the store setting append their paths straight to
  // base.
  const std::string base = "http://127.0.0.1:" + std::to_string(port) + "/";

  kiln::BuildSettings::Set("gameDataBaseUrl", base);
  kiln::BuildSettings::Set("resourceStoreBaseUrl", base + "store/");
  kiln::bench::MeasurePolls(state, base, "2018020400", "NE", "PHI");
  // stop makes listen_after_bind return, without which join would wait forever. The join has to
  // happen before the function ends, since the thread uses the local server and destroying a
  // joinable std::thread terminates the program.
  server.stop();
  thread.join();
}
BENCHMARK(BM_WholePollOnLoopback)->Unit(benchmark::kMillisecond);

}  // namespace
