/*
 * Turns a parsed box score document into a BoxScore record in two layers: the smaller reader fills
 * what the statistics panel needs, and the full reader calls it and adds the rest. Values are
 * stored as read, with no parsing of scores or clocks here. Each record is built locally and
 * returned at the end, so a throw midway leaves the caller nothing half filled.
 */
#include "module/tracker/feeds/BoxScoreDocument.h"

namespace feeds {

namespace {
// Flattens the groups: two "Stats" groups with 3 and 2 "Stat" nodes give five entries, and the
// group boundaries are lost.
void ReadStats(const engine::xml::Document& document, MarlBoxScore::BoxScore& box) {
  for (const engine::xml::Node& group : document.SelectAll("Boxscore/Stats")) {
    for (const engine::xml::Node& stat_node : group.SelectAll("Stat")) {
      MarlBoxScore::BoxScore::Stat stat;
      stat.Name = stat_node.Attribute("Name");
      stat.Home = stat_node.Attribute("Home");
      stat.HomeValue = stat_node.Attribute("HomeValue");
      stat.Away = stat_node.Attribute("Away");
      stat.AwayValue = stat_node.Attribute("AwayValue");
      stat.Max = stat_node.Attribute("Max");
      box.Stats.push_back(std::move(stat));
    }
  }
}
}  // namespace

MarlBoxScore::BoxScore ReadStatsBoxScore(const engine::xml::Document& document) {
  MarlBoxScore::BoxScore box;
  box.DownDistance = document.Value("Boxscore/DownDistance");
  box.Yardline = document.Value("Boxscore/Yardline");
  box.Venue = document.Value("Boxscore/Venue");
  box.Home.Record = document.Value("Boxscore/HomeTeam/@Record");
  box.Home.Score = document.Value("Boxscore/HomeTeam/@Score");
  box.Home.Timeouts = document.Value("Boxscore/HomeTeam/@Timeouts");
  box.Home.TriCode = document.Value("Boxscore/HomeTeam/@TriCode");
  box.Away.Record = document.Value("Boxscore/AwayTeam/@Record");
  box.Away.Score = document.Value("Boxscore/AwayTeam/@Score");
  box.Away.Timeouts = document.Value("Boxscore/AwayTeam/@Timeouts");
  box.Away.TriCode = document.Value("Boxscore/AwayTeam/@TriCode");
  box.Clock = document.Value("Boxscore/Clock");
  box.Quarter = document.Value("Boxscore/Quarter");
  ReadStats(document, box);
  return box;
}

MarlBoxScore::BoxScore ReadBoxScore(const engine::xml::Document& document) {
  // The statistics panel's values, and what the header and the game screens need besides.
  MarlBoxScore::BoxScore box = ReadStatsBoxScore(document);
  // Required only from here on: a document without "Down" still reads through ReadStatsBoxScore
  // but throws here.
  box.Down = document.Value("Boxscore/Down");
  box.Home.FullName = document.Value("Boxscore/HomeTeam/@FullName");
  box.Away.FullName = document.Value("Boxscore/AwayTeam/@FullName");
  box.GameState = document.Value("Boxscore/GameState");
  box.Timestamp = document.Value("Boxscore/Timestamp");
  box.Week = document.Value("Boxscore/Week");
  return box;
}

}  // namespace feeds
