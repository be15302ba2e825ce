// A damaged camera video keeps the decoder's own complaints out of the run's output.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>
#include <string>

#include "engine/face/CameraPictureSource.h"

namespace {
namespace fs = std::filesystem;

// stderr of this process, as written between the start and the end of its life.
class StderrCapture {
 public:
  explicit StderrCapture(const fs::path& file) : file_(file) {
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    std::FILE* f = std::fopen(file.c_str(), "w");
    dup2(fileno(f), STDERR_FILENO);
    std::fclose(f);
  }
  std::string Stop() {
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    std::ifstream in(file_);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  fs::path file_;
  int saved_ = -1;
};

TEST(CameraFileLogTest, ADamagedVideoPlaysWithoutTheDecodersLinesOnStderr) {
  const fs::path dir = fs::temp_directory_path() / ("kiln_camera_log_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path clip = dir / "damaged.avi";
  {
    cv::VideoWriter w(clip.string(), cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 30, {320, 240});
    ASSERT_TRUE(w.isOpened());
    cv::RNG rng(7);
    for (int i = 0; i < 30; ++i) {
      cv::Mat frame(240, 320, CV_8UC3);
      rng.fill(frame, cv::RNG::UNIFORM, 0, 255);  // busy pictures make long picture data
      w.write(frame);
    }
  }
  // Every 997th byte past the header spoilt: each frame's picture data is damaged.
  std::string bytes;
  {
    std::ifstream in(clip, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  for (std::size_t i = 4096; i < bytes.size(); i += 997)
    bytes[i] = static_cast<char>(bytes[i] ^ 0x5a);
  std::ofstream(clip, std::ios::binary | std::ios::trunc) << bytes;

  StderrCapture capture(dir / "stderr.txt");
  engine::face::CameraPictureSource source;
  const bool opened = source.Open(clip.string());
  cv::Mat frame;
  for (int i = 0; opened && i < 30; ++i) source.Read(i / 30.0, frame);
  const std::string err = capture.Stop();
  fs::remove_all(dir);
  ASSERT_TRUE(opened) << source.error();
  EXPECT_EQ(err.find("[mjpeg"), std::string::npos) << err.substr(0, 400);
}

}  // namespace
