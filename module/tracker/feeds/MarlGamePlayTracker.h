#pragma once

// Records of the plays document of one drive. Values are the document's texts as written.
// Play, Players and the three PlayerCardXml fields the tracker uses are filled
// (PlaysDocument.h); the rest models the whole document.

#include <string>
#include <vector>

namespace MarlGamePlayTracker {

struct Team {
  std::string TriCode;
  std::string Name;

  bool operator==(const Team&) const = default;
};

struct Drive {
  MarlGamePlayTracker::Team Team;
  std::string Yards;
  std::string Plays;
  std::string Duration;
  std::string FirstDowns;
  std::string Start;

  bool operator==(const Drive&) const = default;
};

struct PlayerCardXml {
  std::string Name;
  std::string ShortName;
  std::string ImageUrl;  // head-shot address, already asking for the square crop
  std::string Position;
  std::string Team;
  std::string TeamTricode;

  bool operator==(const PlayerCardXml&) const = default;
};

struct Players {
  std::vector<PlayerCardXml> PlayerCardXmls;

  bool operator==(const Players&) const = default;
};

struct Play {
  std::string Description;
  std::string Quarter;  // "Q1" .. "Q4" or "OT"
  std::string Time;
  std::string Down;   // "3-7": down, "-", yards to go; empty for plays without a down
  std::string Start;  // "KC 25": tricode, space, yard line; empty without a spot
  std::string Type;
  std::string TeamPos;  // not in the document: the Team of the drive these plays belong to
  Players PlayersinThePlay;

  bool operator==(const Play&) const = default;
};

struct Plays {
  std::string Id;
  MarlGamePlayTracker::Drive Drive;
  std::vector<MarlGamePlayTracker::Play> Play;  // newest first

  bool operator==(const Plays&) const = default;
};

}  // namespace MarlGamePlayTracker
