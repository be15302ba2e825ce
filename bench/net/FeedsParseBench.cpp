// Parsing and reading the tracker's three game documents at sizes well beyond a real game,
// since every poll does all three inside one frame.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "module/tracker/feeds/BoxScoreDocument.h"
#include "module/tracker/feeds/DrivesDocument.h"
#include "module/tracker/feeds/PlaysDocument.h"

namespace {

// Builds the whole document in memory, with its size set by the two counts: quarters times
// drives_per_quarter Drive elements, so 5 and 8 give 40. Apart from the quarter number and the
// drive id, every drive has the same text, which makes the length grow almost evenly with the
// count.
std::string DrivesDocument(int quarters, int drives_per_quarter) {
  std::string text = R"(<?xml version="1.0"?><Drives Id="2018010600" Week="WC">)"
                     R"(<AwayTeam Id="10" TriCode="TEN" Name="Titans"/>)"
                     R"(<HomeTeam Id="16" TriCode="KC" Name="Chiefs"/>)";
  for (int q = 0; q < quarters; ++q) {
    text += "<Quarter Heading=\"Quarter\" Abbreviation=\"Q" + std::to_string(q) + "\">";
    for (int d = 0; d < drives_per_quarter; ++d) {
      // The id suffix is q * 100 + d, so drive 3 of quarter 2 ends in 203.
      text += "<Drive Id=\"2018010600-" + std::to_string(q * 100 + d) +
              "\" Team=\"KC\" StartTime=\"12:00\" From=\"KC 25\" To=\"TEN 30\" Yards=\"45\" "
              "Plays=\"8\" Duration=\"4:12\" FirstDowns=\"3\" Result=\"Field Goal\">"
              "<Graphic Start=\"25\" End=\"70\" Negative=\"false\" RedZone=\"false\" "
              "EndZone=\"false\" ScoreType=\"FG\"/></Drive>";
    }
    text += "</Quarter>";
  }
  return text + "</Drives>";
}

// Each play carries a description and three player cards, so the card count is three times the
// argument.
std::string PlaysDocument(int plays) {
  std::string text = R"(<?xml version="1.0"?><Plays Id="2018010600-1">)"
                     R"(<Drive Yards="45" Plays="8"><Team TriCode="KC" Name="Chiefs"/></Drive>)";
  for (int p = 0; p < plays; ++p) {
    text +=
        "<Play Down=\"3-6\" Start=\"KC 11\" Type=\"PASS\" Time=\"14:10\" Quarter=\"Q1\">"
        "<Description>(14:10) (Shotgun) A.Smith pass short right to T.Kelce to KC 25 for "
        "14 yards (A.Jackson).</Description><Players>";
    for (const char* name : {"A.Smith", "T.Kelce", "A.Jackson"}) {
      // The std::string wrapper is needed because two plain character pointers can't be joined
      // with +.
      text += std::string("<PlayerCardXml><Name>") + name + "</Name><ShortName>" + name +
              "</ShortName><ImageUrl>https://img.example/t_headshot/w_400,h_600/" + name +
              ".png</ImageUrl><Position>QB</Position><Team>Chiefs</Team>"
              "<TeamTricode>KC</TeamTricode></PlayerCardXml>";
    }
    text += "</Players></Play>";
  }
  return text + "</Plays>";
}

// The ampersands in the down text are written as entities, since a bare one would make the XML
// malformed.
std::string BoxScoreDocument(int stats) {
  std::string text =
      "<?xml version=\"1.0\"?><Boxscore><Id>2018010600</Id><DownDistance>3rd &amp; 6"
      "</DownDistance><Down>3rd &amp; 6,KC 11</Down><Quarter>1st</Quarter><Yardline>KC 11"
      "</Yardline><Venue>Arrowhead Stadium</Venue><Clock>14:10</Clock><GameState>INPROGRESS"
      "</GameState><Timestamp>2018-01-06T21:41:12Z</Timestamp><Week>WC</Week>"
      "<HomeTeam TriCode=\"KC\" FullName=\"Kansas City Chiefs\" Record=\"10-6\" Score=\"7\" "
      "Timeouts=\"3\"/><AwayTeam TriCode=\"TEN\" FullName=\"Tennessee Titans\" Record=\"9-7\" "
      "Score=\"3\" Timeouts=\"2\"/>";
  for (int group = 0; group < 4; ++group) {
    text += "<Stats>";
    // The total is split over four Stats groups by integer division: 20 gives 5 in each, while 10
    // would give 2 in each and 8 in all.
    for (int s = 0; s < stats / 4; ++s) {
      text +=
          "<Stat Name=\"Total Yards\" Home=\"120\" HomeValue=\"120\" Away=\"95\" "
          "AwayValue=\"95\" Max=\"215\"/>";
    }
    text += "</Stats>";
  }
  return text + "</Boxscore>";
}

void BM_Drives(benchmark::State& state) {
  // Built before the loop, so generating the text isn't timed.
  const std::string text = DrivesDocument(5, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // A new document each pass means its construction and destruction are timed along with the
    // parse. Both reads below share this one parse.
    engine::xml::Document doc;
    doc.LoadXml(text);
    benchmark::DoNotOptimize(feeds::ReadGameTeams(doc));
    benchmark::DoNotOptimize(feeds::ReadQuarters(doc));
  }
  // Bytes over all passes, from which the library reports throughput that can be compared across
  // document sizes.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["doc_bytes"] = static_cast<double>(text.size());
}
// The argument counts drives per quarter, so the two runs hold 40 and 1000 drives.
BENCHMARK(BM_Drives)->Arg(8)->Arg(200)->Unit(benchmark::kMicrosecond);

void BM_Plays(benchmark::State& state) {
  const std::string text = PlaysDocument(static_cast<int>(state.range(0)));
  MarlGameDriveTracker::Drive drive;
  // The id and team match the root Id and the team code that PlaysDocument writes.
  drive.Id = "2018010600-1";
  drive.Team = std::string("KC");
  benchmark::DoNotOptimize(drive);  // spares GCC 12 at -O3 a false maybe-uninitialized
  for (auto _ : state) {
    engine::xml::Document doc;
    doc.LoadXml(text);
    // Declared inside the loop so every pass fills an empty list; one kept outside could carry
    // plays over from pass to pass.
    std::vector<std::shared_ptr<MarlGamePlayTracker::Play>> plays;
    feeds::ReadPlays(doc, drive, plays);
    benchmark::DoNotOptimize(plays.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["doc_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_Plays)->Arg(20)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_BoxScore(benchmark::State& state) {
  const std::string text = BoxScoreDocument(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    engine::xml::Document doc;
    doc.LoadXml(text);
    // Passing the result on keeps the compiler from dropping a read whose value is otherwise
    // unused.
    benchmark::DoNotOptimize(feeds::ReadBoxScore(doc));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["doc_bytes"] = static_cast<double>(text.size());
}
// The argument is the total over the four groups, giving 5 and 1000 stats in each.
BENCHMARK(BM_BoxScore)->Arg(20)->Arg(4000)->Unit(benchmark::kMicrosecond);

}  // namespace
