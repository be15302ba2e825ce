// Recorded play-by-play files read by the development feed, and everything it builds from
// them: the records of the raw reader, the recording's games, and the drives, plays, box
// score, team list and summary documents at several moments of each game. Every document
// must be one the tracker's own readers can parse.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/xml/Document.h"
#include "module/tracker/feeds/BoxScoreDocument.h"
#include "module/tracker/feeds/DrivesDocument.h"
#include "module/tracker/feeds/PlaysDocument.h"
#include "module/tracker/feeds/TeamList.h"
#include "services/kiln-feed/CsvReader.h"
#include "services/kiln-feed/FeedDocuments.h"
#include "services/kiln-feed/PlayByPlay.h"

namespace {

void Check(bool holds) {
  if (!holds) std::abort();
}

// Parses a document the feed made, as the tracker would; a reader may refuse its content
// with a runtime_error, but the text itself must always be well-formed.
void Parse(const std::string& text, engine::xml::Document& doc) {
  try {
    doc.LoadXml(text);
  } catch (const std::runtime_error&) {
    std::abort();
  }
}

template <typename F>
void Read(F&& read) {
  try {
    read();
  } catch (const std::runtime_error&) {
  }
}

void ServeGame(const kilnfeed::PlayByPlay& pbp, const kilnfeed::RecordedGame& game) {
  kilnfeed::FeedDocuments docs(pbp, game, {"http://127.0.0.1:1/store/", "", "", ""});
  const std::vector<int>& elapsed = docs.elapsed();
  for (size_t i = 1; i < elapsed.size(); ++i) Check(elapsed[i - 1] <= elapsed[i]);
  const int n = docs.play_count();
  engine::xml::Document teams;
  Parse(docs.TeamList(), teams);
  Read([&] {
    std::string home, away;
    std::map<std::string, std::string> mapping;
    feeds::ReadTeamList(teams, game.home, game.away, home, away, mapping);
  });
  for (int position : {-1, 0, n / 2, n, n + 3}) {
    docs.Summary(position);
    engine::xml::Document drives, box;
    Parse(docs.Drives(position), drives);
    Parse(docs.BoxScore(position), box);
    Read([&] { feeds::ReadGameTeams(drives); });
    Read([&] { feeds::ReadBoxScore(box); });
    std::vector<MarlGameDriveTracker::Quarter> quarters;
    Read([&] { quarters = feeds::ReadQuarters(drives); });
    for (const auto& quarter : quarters) {
      for (const auto& drive : quarter.Drive) {
        auto plays = docs.Plays(drive.Id, position);
        if (!plays) continue;
        engine::xml::Document doc;
        Parse(*plays, doc);
        Read([&] {
          std::vector<std::shared_ptr<MarlGamePlayTracker::Play>> read;
          feeds::ReadPlays(doc, drive, read);
        });
      }
    }
  }
  for (const auto& row : game.rows) docs.HeadShotUrl(row.passer_player_id);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The recording is read from a file, as the feed reads it; this one lives in memory.
  static const std::string path = [] {
    engine::SetStderrLogging(false);
    int fd = memfd_create("recording.csv", 0);
    Check(fd >= 0);
    return "/proc/self/fd/" + std::to_string(fd);
  }();
  const std::string text(reinterpret_cast<const char*>(data), size);

  std::istringstream in(text);
  kilnfeed::CsvReader reader(in);
  std::vector<std::string> fields;
  long line = 0;
  while (reader.Next(fields)) {
    Check(reader.line() > line);  // records start on later and later lines
    line = reader.line();
  }

  const int fd = std::stoi(path.substr(path.rfind('/') + 1));
  Check(ftruncate(fd, 0) == 0);
  Check(pwrite(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size()));
  try {
    const kilnfeed::PlayByPlay pbp = kilnfeed::PlayByPlay::Load(path);
    int served = 0;
    for (const kilnfeed::RecordedGame& game : pbp.games()) {
      Check(!game.rows.empty() && pbp.Find(game.id) == &game);
      pbp.RecordBefore(game.home, game);
      if (served++ < 3) ServeGame(pbp, game);
    }
    pbp.Teams();
  } catch (const kilnfeed::PlayByPlayError&) {
  }
  return 0;
}
