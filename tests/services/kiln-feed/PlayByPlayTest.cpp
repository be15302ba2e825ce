#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "services/kiln-feed/PlayByPlay.h"

namespace {

class PlayByPlayTest : public ::testing::Test {
 protected:
  ~PlayByPlayTest() override {
    std::error_code ec;
    std::filesystem::remove(path_, ec);
  }
  kilnfeed::PlayByPlay Load(const std::string& text) {
    std::ofstream(path_, std::ios::binary) << text;
    return kilnfeed::PlayByPlay::Load(path_);
  }
  std::string path_ =
      (std::filesystem::temp_directory_path() / ("kiln_pbp_" + std::to_string(::getpid()) + ".csv"))
          .string();
};

// The columns every document needs.
constexpr char kHeader[] =
    "game_id,home_team,away_team,posteam,drive,qtr,down,time,yrdln,ydstogo,desc,play_type";

TEST_F(PlayByPlayTest, RepeatedColumnNameKeepsTheRowWidthOfTheHeader) {
  // Thirteen columns under twelve names: a row needs all thirteen fields, and the repeated
  // name reads its first column. A row of twelve fields is skipped, not read past its end.
  const std::string text = std::string(kHeader) + ",desc\n" +
                           "G1,NE,PHI,NE,1,1,1,15:00,NE 25,10,first,pass,second\n" +
                           "G1,NE,PHI,NE,1,1,2,14:30,NE 30,5,short row,run\n";
  kilnfeed::PlayByPlay pbp = Load(text);
  ASSERT_EQ(pbp.games().size(), 1u);
  ASSERT_EQ(pbp.games()[0].rows.size(), 1u);
  EXPECT_EQ(pbp.games()[0].rows[0].desc, "first");
  EXPECT_EQ(pbp.games()[0].rows[0].play_type, "pass");
}

}  // namespace
