// Feed documents: the drives, plays, box-score and team-list readers on any text.
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/xml/Document.h"
#include "module/tracker/feeds/BoxScoreDocument.h"
#include "module/tracker/feeds/DrivesDocument.h"
#include "module/tracker/feeds/PlaysDocument.h"
#include "module/tracker/feeds/TeamList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = (engine::SetStderrLogging(false), true);
  (void)quiet;
  engine::xml::Document doc;
  try {
    doc.LoadXml(std::string(reinterpret_cast<const char*>(data), size));
  } catch (const std::runtime_error&) {
    return 0;
  }
  // Each reader reports a document it cannot use by throwing; anything else is a fault.
  try {
    feeds::ReadGameTeams(doc);
  } catch (const std::runtime_error&) {
  }
  try {
    feeds::ReadQuarters(doc);
  } catch (const std::runtime_error&) {
  }
  try {
    std::vector<std::shared_ptr<MarlGamePlayTracker::Play>> plays;
    feeds::ReadPlays(doc, MarlGameDriveTracker::Drive{}, plays);
  } catch (const std::runtime_error&) {
  }
  try {
    feeds::ReadBoxScore(doc);
  } catch (const std::runtime_error&) {
  }
  try {
    std::string home, away;
    std::map<std::string, std::string> mapping;
    feeds::ReadTeamList(doc, "NE", "PHI", home, away, mapping);
  } catch (const std::runtime_error&) {
  }
  return 0;
}
