#pragma once

// The classification of a play: from the play record and the game's values alone, what
// kind of play it was and how the field draws it. No scene object is read or changed; feed
// values that make no sense are logged and drawn with the fallbacks of PlayClassifier.h.

#include <map>
#include <string>
#include <vector>

#include "module/tracker/feeds/MarlGamePlayTracker.h"
#include "module/tracker/field/PlayDrawing.h"

namespace kiln {

// The values a classification reads besides the play: the teams from the blackboard and
// the field frame and chart memory of the view.
struct PlaySituation {
  std::string HomeTeamTriCode;
  std::string AwayTeamTriCode;
  std::string TeamPossesionTriCode;
  std::string HomeTeamColor;
  std::string AwayTeamColor;
  // Team tricode to the alternate code some feed texts use; must outlive the call.
  const std::map<std::string, std::string>* GSISTriCodeMapping = nullptr;
  float offset = 1.65f;  // field units per yard
  float fityyardsoffset = 1.65f * 50;
  float lastYardValue = 0;
  int lastLeftRight = 0;
};

PlayDrawing ClassifyPlay(const MarlGamePlayTracker::Play& play, const PlaySituation& situation);

// The head shots of a play: its first `max` players whose team code contains `possession`.
std::vector<HeadShot> ChooseHeadShots(const MarlGamePlayTracker::Play& play,
                                      const std::string& possession, int max);

}  // namespace kiln
