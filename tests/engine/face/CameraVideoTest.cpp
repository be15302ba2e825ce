// A video file as the camera: the picture shown at each time, played in a loop.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <opencv2/videoio.hpp>
#include <string>

#include "engine/face/CameraPictureSource.h"

namespace {
namespace fs = std::filesystem;

// Gives each test an empty working directory, removed afterwards. The process id in its name keeps
// test processes running at the same time apart.
class CameraVideoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("kiln_camera_video_" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

// Frame i of the 10-frame clip is grey level 20 + 20 i.
int Level(const cv::Mat& m) { return static_cast<int>(cv::mean(m)[0] + 0.5); }

TEST_F(CameraVideoTest, EachTimeGivesItsFrameAndTheClipLoops) {
  const std::string clip = (dir_ / "steps.avi").string();
  {
    // The inner block destroys the writer, which finishes the file before the source opens it.
    cv::VideoWriter w(clip, cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 30, {64, 48});
    ASSERT_TRUE(w.isOpened());
    for (int i = 0; i < 10; ++i) w.write(cv::Mat(48, 64, CV_8UC3, cv::Scalar::all(20 + 20 * i)));
  }
  engine::face::CameraPictureSource source;
  ASSERT_TRUE(source.Open(clip)) << source.error();
  EXPECT_DOUBLE_EQ(source.fps(), 30);
  // Rows run in order on one source, as `fresh` depends on the read before: 3.5/30 is still in
  // frame 3, so nothing new. Times wrap at 10 frames: 12.5 leaves 2.5, which is frame 2.
  const struct {
    double t;
    int frame;
    bool fresh;
  } cases[] = {
      {0.0, 0, true},       {3 / 30.0, 3, true},  {3.5 / 30, 3, false},
      {6 / 30.0, 6, true},  {1 / 30.0, 1, true},   // an earlier time starts the clip over
      {9 / 30.0, 9, true},  {10 / 30.0, 0, true},  // past the end: the start again
      {12.5 / 30, 2, true}, {25 / 30.0, 5, true},
  };
  for (const auto& c : cases) {
    cv::Mat frame;
    // The Mat is new and empty for each row, so Read must fill it even when the picture is not
    // new.
    ASSERT_TRUE(source.Read(c.t, frame)) << "t " << c.t;
    ASSERT_EQ(frame.type(), CV_8UC3);
    EXPECT_EQ(frame.cols, 64);
    // Levels lie 20 apart, so a tolerance of 4 absorbs JPEG loss without accepting a neighbouring
    // frame.
    EXPECT_NEAR(Level(frame), 20 + 20 * c.frame, 4) << "t " << c.t;
    EXPECT_EQ(source.last_read_new(), c.fresh) << "t " << c.t;
  }
}

TEST_F(CameraVideoTest, AFileThatIsNoVideoIsRefusedWithTheReason) {
  const fs::path text = dir_ / "notes.mp4";
  // The temporary stream closes at the end of this statement, so the text is on disk before Open.
  std::ofstream(text) << "not a video at all\n";
  engine::face::CameraPictureSource source;
  EXPECT_FALSE(source.Open(text.string()));
  EXPECT_NE(source.error().find("camera video " + text.string() + " cannot be opened: "),
            std::string::npos)
      << source.error();
}

}  // namespace
