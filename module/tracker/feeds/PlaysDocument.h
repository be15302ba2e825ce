#pragma once

// Reading the plays document of one drive (root "Plays") into records.

#include <memory>
#include <vector>

#include "engine/xml/Document.h"
#include "module/tracker/feeds/MarlGameDriveTracker.h"
#include "module/tracker/feeds/MarlGamePlayTracker.h"

namespace feeds {

// Appends one Play per "Play" to `plays`, in document order, each with TeamPos set to
// `drive.Team`. Plays are shared because subscribers may keep one after the list is
// cleared. A "Play" without child nodes or a "PlayerCardXml" without ShortName, ImageUrl or
// TeamTricode throws engine::xml::XmlError; the plays appended before it stay.
void ReadPlays(const engine::xml::Document& document, const MarlGameDriveTracker::Drive& drive,
               std::vector<std::shared_ptr<MarlGamePlayTracker::Play>>& plays);

// The head-shot address with every portrait crop "w_400,h_600" turned into the square
// "w_400,h_400".
std::string SquareHeadShotUrl(std::string url);

}  // namespace feeds
