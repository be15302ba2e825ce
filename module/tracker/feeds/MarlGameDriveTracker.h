#pragma once

// Records of the drives document. Values are the document's texts as written; a value the
// loader does not fill stays empty. Only Quarter.Drive and Drive.Id / Drive.Team are filled
// (DrivesDocument.h); the rest models the whole document.

#include <string>
#include <vector>

namespace MarlGameDriveTracker {

struct Graphic {
  std::string Start;
  std::string End;
  std::string Negative;
  std::string RedZone;
  std::string EndZone;
  std::string ScoreType;

  bool operator==(const Graphic&) const = default;
};

struct HomeTeam {
  std::string Id;
  std::string TriCode;
  std::string Name;

  bool operator==(const HomeTeam&) const = default;
};

struct AwayTeam {
  std::string Id;
  std::string TriCode;
  std::string Name;

  bool operator==(const AwayTeam&) const = default;
};

struct Drive {
  MarlGameDriveTracker::Graphic Graphic;
  std::string FinalPlay;
  std::string Id;    // the key of the drive's plays document
  std::string Team;  // tricode of the team in possession
  std::string StartTime;
  std::string From;
  std::string To;
  std::string Yards;
  std::string Plays;
  std::string Duration;
  std::string FirstDowns;
  std::string Result;

  bool operator==(const Drive&) const = default;
};

struct Quarter {
  std::vector<MarlGameDriveTracker::Drive> Drive;  // newest first
  std::string Heading;
  std::string Abbreviation;

  bool operator==(const Quarter&) const = default;
};

struct Drives {
  std::string Id;
  std::string Week;
  MarlGameDriveTracker::AwayTeam AwayTeam;
  MarlGameDriveTracker::HomeTeam HomeTeam;
  std::string Unavailable;
  std::vector<MarlGameDriveTracker::Quarter> Quarter;  // newest first

  bool operator==(const Drives&) const = default;
};

}  // namespace MarlGameDriveTracker
