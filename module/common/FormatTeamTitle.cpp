/*
 * Splits the name into words, then joins them again with the record placed before the last one.
 */
#include "module/common/FormatTeamTitle.h"

namespace kiln {

std::string FormatTeamTitle(const std::string& fullName, const std::string& record,
                            std::vector<std::string>* words) {
  std::vector<std::string> local;
  std::vector<std::string>& parts = words ? *words : local;
  parts.clear();
  std::string::size_type start = 0;
  while (true) {
    const auto space = fullName.find(' ', start);
    // After the last space, npos - start still reaches far past the end, and substr stops at the
    // end of the name.
    parts.push_back(fullName.substr(start, space - start));
    if (space == std::string::npos) break;
    start = space + 1;
  }
  std::string title;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) title += parts[i] + " ";
  title += " (" + record + ")\n<b>" + parts.back() + "</b>";
  return title;
}

}  // namespace kiln
