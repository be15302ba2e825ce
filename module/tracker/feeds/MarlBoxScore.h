#pragma once

// The box score record. Values are the document's texts as written (BoxScoreDocument.h
// fills all but Id and State); Home and Away exist from the start.

#include <string>
#include <vector>

namespace MarlBoxScore {

struct BoxScore {
  struct HomeTeam {
    std::string Id;
    std::string TriCode;
    std::string Name;
    std::string FullName;
    std::string Record;
    std::string Timeouts;
    std::string Score;

    bool operator==(const HomeTeam&) const = default;
  };

  struct AwayTeam {
    std::string Id;
    std::string TriCode;
    std::string Name;
    std::string FullName;
    std::string Record;
    std::string Timeouts;
    std::string Score;

    bool operator==(const AwayTeam&) const = default;
  };

  struct Stat {
    std::string Name;
    std::string Home;
    std::string HomeValue;
    std::string Away;
    std::string AwayValue;
    std::string Max;

    bool operator==(const Stat&) const = default;
  };

  std::string Id;
  std::string Down;
  std::string Yardline;
  std::string State;
  std::string DownDistance;
  std::string Clock;
  std::string GameState;  // "PREGAME", "FINAL", "FINAL/OT" or anything while in progress
  std::string Quarter;
  std::string Venue;
  std::string Week;
  std::vector<Stat> Stats;  // every group's statistics, in document order
  HomeTeam Home;
  AwayTeam Away;
  std::string Timestamp;

  bool operator==(const BoxScore&) const = default;
};

}  // namespace MarlBoxScore
