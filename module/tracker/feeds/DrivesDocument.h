#pragma once

// Reading the drives document (root "Drives") into records.

#include <string>
#include <vector>

#include "engine/xml/Document.h"
#include "module/tracker/feeds/MarlGameDriveTracker.h"

namespace feeds {

struct GameTeams {
  std::string HomeTeamTriCode;
  std::string AwayTeamTriCode;
};

// The two tricodes, both required: a missing one throws engine::xml::XmlError.
GameTeams ReadGameTeams(const engine::xml::Document& drives);

// One Quarter per "Quarter", each with its drives' Id and Team (empty when absent), in
// document order. A quarter without drives ends the reading: "No Drive found!" is logged
// and neither it nor any quarter after it is returned.
std::vector<MarlGameDriveTracker::Quarter> ReadQuarters(const engine::xml::Document& drives);

}  // namespace feeds
