#pragma once

// Reading the box score document (root "Boxscore") into a record.

#include "engine/xml/Document.h"
#include "module/tracker/feeds/MarlBoxScore.h"

namespace feeds {

// Every value but Id and State; each element and team attribute is required, so a missing
// one throws engine::xml::XmlError and no record comes out. Stat attributes may be absent
// (empty); the statistics of all "Stats" groups are appended in document order.
MarlBoxScore::BoxScore ReadBoxScore(const engine::xml::Document& document);

// What the side statistics panel reads: DownDistance, Yardline, Venue, the teams' Record,
// Score, Timeouts and TriCode, Clock, Quarter (each required) and the statistics.
MarlBoxScore::BoxScore ReadStatsBoxScore(const engine::xml::Document& document);

}  // namespace feeds
