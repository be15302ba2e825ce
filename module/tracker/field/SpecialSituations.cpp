/*
 * Looks for fixed, case-sensitive phrases in the description and turns each one found into an
 * entry. The tests are independent, so a text with both "Timeout" and "END QUARTER" gives two
 * entries, and one with no phrase gives an empty list.
 */
#include "module/tracker/field/SpecialSituations.h"

#include "module/tracker/field/PlayClassifier.h"

namespace kiln {

namespace {

SpecialSituation WithBanner(std::string banner) {
  SpecialSituation s;
  s.banner = std::move(banner);
  return s;
}

}  // namespace

std::vector<SpecialSituation> SpecialSituationsOf(const MarlGamePlayTracker::Play& play) {
  const std::string& text = play.Description;
  std::vector<SpecialSituation> out;
  if (PlayClassifier::Contains(text, "Timeout")) out.push_back(WithBanner("TIMEOUT"));
  if (PlayClassifier::Contains(text, "Two-Minute Warning")) {
    out.push_back(WithBanner("TWO MINUTE WARNING"));
  }
  if (PlayClassifier::Contains(text, "END QUARTER")) {
    out.push_back(WithBanner("END OF QUARTER"));
    // Set on the entry just pushed; the end of another quarter leaves it false.
    out.back().namesSecondHalfReceiver = play.Quarter == "Q2";
  }
  if (PlayClassifier::Contains(text, "play under review")) {
    SpecialSituation review;
    review.description = "Previous Play Under Review";
    review.brief = true;
    out.push_back(std::move(review));
  }
  return out;
}

std::string SecondHalfReceiverLine(const std::string& triCode) {
  return triCode + " will receive the 2ND half kickoff";
}

}  // namespace kiln
