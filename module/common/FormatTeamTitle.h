#pragma once

#include <string>
#include <vector>

namespace kiln {

// The two-line rich-text team title of the header and the pre- and post-game screens:
// "Kansas City Chiefs", "10-6" -> "Kansas City  (10-6)\n<b>Chiefs</b>". The name is split
// at every single space; every word but the last is followed by one space. `words`, when
// given, keeps the words of the name (the caller's scratch list).
std::string FormatTeamTitle(const std::string& fullName, const std::string& record,
                            std::vector<std::string>* words = nullptr);

}  // namespace kiln
