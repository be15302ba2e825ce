#pragma once

// Reading the team list (root "Teams"): the primary colours of the game's two teams and
// their codes as play descriptions write them.

#include <map>
#include <string>

#include "engine/xml/Document.h"

namespace feeds {

// For the "Team" whose TriCode equals `homeTriCode` (exactly), stores its PrimaryColor
// without the "#" in `homeColor` and adds TriCode -> GSISTriCode to `mapping`; then the
// same for `awayTriCode`. A colour without "#", or a tricode already in the mapping, throws
// FeedError at that point; what was stored before stays.
void ReadTeamList(const engine::xml::Document& teams, const std::string& homeTriCode,
                  const std::string& awayTriCode, std::string& homeColor, std::string& awayColor,
                  std::map<std::string, std::string>& mapping);

// The text between the first and the second "#" (or the end): "#E31837" gives "E31837".
// Throws FeedError when there is no "#".
std::string ColorDigits(const std::string& primaryColor);

}  // namespace feeds
