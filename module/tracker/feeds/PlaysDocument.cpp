/*
 * Turns the plays document of one drive into shared play records, taking a play's facts from
 * attributes, its description from the first child node and its players from nested cards. A
 * record is filled completely before it is appended, so an error part-way through a play leaves no
 * half-filled one in the caller's list.
 */
#include "module/tracker/feeds/PlaysDocument.h"

#include <string_view>

namespace feeds {

std::string SquareHeadShotUrl(std::string url) {
  constexpr std::string_view kPortrait = "w_400,h_600";
  constexpr std::string_view kSquare = "w_400,h_400";
  // The search goes on behind the inserted text, so an address with several crops has them all
  // replaced and the loop moves forward.
  for (std::size_t at = url.find(kPortrait); at != std::string::npos;
       at = url.find(kPortrait, at + kSquare.size())) {
    url.replace(at, kPortrait.size(), kSquare);
  }
  return url;
}

void ReadPlays(const engine::xml::Document& document, const MarlGameDriveTracker::Drive& drive,
               std::vector<std::shared_ptr<MarlGamePlayTracker::Play>>& plays) {
  for (const engine::xml::Node& play_node : document.SelectAll("Plays/Play")) {
    auto play = std::make_shared<MarlGamePlayTracker::Play>();
    play->Down = play_node.Attribute("Down");
    play->Start = play_node.Attribute("Start");
    play->Type = play_node.Attribute("Type");
    play->Time = play_node.Attribute("Time");
    play->Quarter = play_node.Attribute("Quarter");
    // The description is the first child whatever its name, so node order matters here.
    const engine::xml::Node description = play_node.FirstChild();
    if (!description) throw engine::xml::XmlError("required node not found: Play description");
    play->Description = description.InnerText();
    play->TeamPos = drive.Team;
    for (const engine::xml::Node& card : play_node.SelectAll("Players/PlayerCardXml")) {
      MarlGamePlayTracker::PlayerCardXml player;
      player.ShortName = card.Value("ShortName");
      player.ImageUrl = SquareHeadShotUrl(card.Value("ImageUrl"));
      player.TeamTricode = card.Value("TeamTricode");
      play->PlayersinThePlay.PlayerCardXmls.push_back(std::move(player));
    }
    plays.push_back(std::move(play));
  }
}

}  // namespace feeds
