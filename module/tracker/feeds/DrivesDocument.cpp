/*
 * Extracts the team codes and the quarter list from one parsed drives document. The two readers
 * share no state and can run in either order. Document order is kept because GameController
 * follows the first quarter's first drive and takes the last quarter's last drive as the opening
 * one.
 */
#include "module/tracker/feeds/DrivesDocument.h"

#include "engine/core/Log.h"

namespace feeds {

GameTeams ReadGameTeams(const engine::xml::Document& drives) {
  GameTeams teams;
  teams.HomeTeamTriCode = drives.Value("Drives/HomeTeam/@TriCode");
  teams.AwayTeamTriCode = drives.Value("Drives/AwayTeam/@TriCode");
  return teams;
}

std::vector<MarlGameDriveTracker::Quarter> ReadQuarters(const engine::xml::Document& drives) {
  std::vector<MarlGameDriveTracker::Quarter> quarters;
  for (const engine::xml::Node& quarter_node : drives.SelectAll("Drives/Quarter")) {
    const std::vector<engine::xml::Node> drive_nodes = quarter_node.SelectAll("Drive");
    if (drive_nodes.empty()) {
      // The navigation counts on the list stopping here.
      engine::Log("No Drive found!");
      break;
    }
    MarlGameDriveTracker::Quarter quarter;
    for (const engine::xml::Node& drive_node : drive_nodes) {
      MarlGameDriveTracker::Drive drive;
      drive.Id = drive_node.Attribute("Id");
      drive.Team = drive_node.Attribute("Team");
      quarter.Drive.push_back(std::move(drive));
    }
    // Each stored quarter has at least one drive, so GameController can call front() and back() on
    // it.
    quarters.push_back(std::move(quarter));
  }
  return quarters;
}

}  // namespace feeds
