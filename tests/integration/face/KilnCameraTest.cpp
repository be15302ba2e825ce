// `kiln run --camera` with the demo scene: the mask is drawn on the tracked face of the
// clip, and a camera that is not there is reported without stopping the run.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio.hpp>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Result {
  int code = -1;
  std::string output;
};

class KilnCameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kiln_camera_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
    setenv("KILN_FACE_MODELS", FACE_TEST_MODELS, 1);
  }
  void TearDown() override { fs::remove_all(dir_); }

  Result Kiln(const std::string& args) const {
    const std::string cmd = "cd '" + dir_.string() + "' && '" + KILN_BIN + "' run --headless " +
                            "--settings '" + (dir_ / "settings.sqlite").string() + "' " + args +
                            " 2>&1";
    Result r;
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe) return r;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) r.output.append(buffer, n);
    const int status = pclose(pipe);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
  }

  fs::path dir_;
};

// Pixels of the test mask's eye rings (yellow), which nothing else in the clip has.
int YellowPixels(const cv::Mat& bgr) {
  int n = 0;
  for (int y = 0; y < bgr.rows; ++y) {
    for (int x = 0; x < bgr.cols; ++x) {
      const cv::Vec3b p = bgr.at<cv::Vec3b>(y, x);
      if (p[2] > 200 && p[1] > 170 && p[0] < 90) ++n;
    }
  }
  return n;
}

TEST_F(KilnCameraTest, DemoSceneDrawsTheMaskOnTheClipsFace) {
  const fs::path shot = dir_ / "face.png";
  const Result r =
      Kiln("--scene-file face_demo.json --camera '" + std::string(FACE_DEMO_CLIP) +
           "' --screen 640x480 --realtime --seconds 1.7 --screenshot '" + shot.string() + "@1.5'");
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.output.find("open, tracking"), std::string::npos) << r.output;
  const cv::Mat picture = cv::imread(shot.string(), cv::IMREAD_COLOR);
  ASSERT_FALSE(picture.empty());
  // The camera picture fills the screen: no black left from the clear colour.
  const cv::Vec3b corner = picture.at<cv::Vec3b>(5, 5);
  EXPECT_GT(corner[0] + corner[1] + corner[2], 150);
  // Both eye rings, each some hundreds of pixels, are on the screen.
  EXPECT_GT(YellowPixels(picture), 300);
}

TEST_F(KilnCameraTest, MissingCameraIsLoggedAndTheRunGoesOn) {
  // On the wall clock: the camera's own thread finds the file missing, and on the virtual
  // clock the frames of a still screen, which are not drawn, may all pass before it looks.
  const Result r = Kiln(
      "--scene-file face_demo.json --camera /nonexistent/clip.avi "
      "--screen 320x240 --seconds 0.5 --realtime");
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.output.find("face: camera file /nonexistent/clip.avi is not there"),
            std::string::npos)
      << r.output;
}

// A camera picture is read only when its bytes are a PNG or JPEG the picture decoder can
// take: a file of another kind is not handed to a reader of that kind (one that would
// abort the process), and a JPEG whose scan uses a table it never defined is refused;
// either is logged and the run goes on.
TEST_F(KilnCameraTest, CameraPicturesOtherThanSoundPngOrJpegAreRefused) {
  const fs::path other = dir_ / "other.jpg";
  {
    // A header that reads as an uncompressed 16x16 TGA, and the medical-image marker at
    // byte 128, which sends the general image reader to its reader of that kind.
    std::string bytes("\0\0\x02\0\0\0\0\0\0\0\0\0\x10\0\x10\0\x18\0", 18);
    bytes += std::string(128 - bytes.size(), '\0') + "DICM";
    bytes += std::string("\x02\x00\x10\x00UL\x04\x00\x00\x00\x00\x00", 12);
    std::ofstream(other, std::ios::binary) << bytes;
  }
  const fs::path undefined = dir_ / "undefined.jpg";
  {
    std::vector<unsigned char> jpeg;
    ASSERT_TRUE(cv::imencode(".jpg", cv::Mat(16, 16, CV_8UC1, cv::Scalar(90)), jpeg));
    std::string bytes(jpeg.begin(), jpeg.end());
    const std::size_t scan = bytes.find("\xFF\xDA");
    ASSERT_NE(scan, std::string::npos);
    bytes[scan + 6] = '\x03';  // the one component: DC table 0, AC table 3
    std::ofstream(undefined, std::ios::binary) << bytes;
  }
  const struct {
    fs::path camera;
    std::string logged;
  } cases[] = {
      {other, "face: camera picture " + other.string() + " is neither PNG nor JPEG"},
      {undefined, "with AC Huffman table 3, which was never defined"},
  };
  for (const auto& c : cases) {
    const Result r = Kiln("--scene-file face_demo.json --camera '" + c.camera.string() +
                          "' --screen 320x240 --seconds 0.5 --realtime");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find(c.logged), std::string::npos) << r.output;
  }
}

// A PNG whose header announces `width` x `height`; its pixel data is left out, since only
// the header may be looked at.
void WritePngHeader(const fs::path& path, std::uint32_t width, std::uint32_t height) {
  std::string ihdr = "IHDR";
  for (std::uint32_t v : {width, height}) {
    for (int shift = 24; shift >= 0; shift -= 8) ihdr += static_cast<char>((v >> shift) & 0xFF);
  }
  ihdr += std::string("\x08\x02\x00\x00\x00", 5);
  std::uint32_t crc = 0xFFFFFFFF;
  for (unsigned char c : ihdr) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  crc ^= 0xFFFFFFFF;
  std::string png = "\x89PNG\r\n\x1a\n";
  png += std::string("\x00\x00\x00\x0d", 4) + ihdr;
  for (int shift = 24; shift >= 0; shift -= 8) png += static_cast<char>((crc >> shift) & 0xFF);
  png += std::string("\x00\x00\x00\x00IEND\xae\x42\x60\x82", 12);
  std::ofstream(path, std::ios::binary) << png;
}

TEST_F(KilnCameraTest, CameraPicturesLargerThanTheLimitAreRefusedBeforeDecoding) {
  const fs::path picture = dir_ / "huge.png";
  WritePngHeader(picture, 20000, 20000);
  // A clip of 4000x2200 frames, a little more than 4K UHD.
  const fs::path clip = dir_ / "huge.avi";
  {
    cv::VideoWriter writer(clip.string(), cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 10,
                           cv::Size(4000, 2200));
    ASSERT_TRUE(writer.isOpened());
    const cv::Mat frame(2200, 4000, CV_8UC3, cv::Scalar(40, 80, 120));
    for (int i = 0; i < 2; ++i) writer.write(frame);
  }
  const struct {
    fs::path camera;
    std::string logged;
  } cases[] = {
      {picture, "face: camera picture " + picture.string() + " is 20000x20000, more than the"},
      {clip, "face: camera video " + clip.string() + " is 4000x2200, more than the"},
  };
  for (const auto& c : cases) {
    const Result r = Kiln("--scene-file face_demo.json --camera '" + c.camera.string() +
                          "' --screen 320x240 --seconds 0.5 --realtime");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find(c.logged), std::string::npos) << r.output;
  }
}

}  // namespace
