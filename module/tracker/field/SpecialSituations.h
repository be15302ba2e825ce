#pragma once

// The special situations a play's description announces before the play itself is drawn
// (timeouts, the two-minute warning, the end of a quarter, a review), each a pause of the
// presentation, in the order they are shown.

#include <string>
#include <vector>

#include "module/tracker/feeds/MarlGamePlayTracker.h"

namespace kiln {

struct SpecialSituation {
  std::string banner;       // the banner it puts up; empty leaves the banner
  std::string description;  // the description line it puts up; empty leaves the line
  // At the end of the second quarter: the line names the team receiving the second-half
  // kickoff, when the blackboard knows it by then (SecondHalfReceiverLine).
  bool namesSecondHalfReceiver = false;
  // A pause of one frame with no advertisement after it, instead of a banner's pause.
  bool brief = false;
};

// Several may apply to one play; each then takes its own pause.
std::vector<SpecialSituation> SpecialSituationsOf(const MarlGamePlayTracker::Play& play);

std::string SecondHalfReceiverLine(const std::string& triCode);

}  // namespace kiln
