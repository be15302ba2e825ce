#include "engine/face/CameraSource.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include <opencv2/imgcodecs.hpp>
#include <stb_image.h>

namespace engine::face {
namespace {
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
// The size a picture file's header announces. A PNG's is read here, since the decoder
// library refuses to say it for one too large to decode; other kinds ask the library.
bool HeaderSize(const std::string& path, int* width, int* height, std::string* error) {
  unsigned char head[24] = {};
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    const std::size_t got = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    static constexpr unsigned char kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (got == sizeof head && std::equal(kPng, kPng + 8, head) &&
        std::equal(head + 12, head + 16, "IHDR")) {
      const auto be32 = [&](int at) {
        return static_cast<long long>(head[at]) << 24 | head[at + 1] << 16 | head[at + 2] << 8 |
               head[at + 3];
      };
      *width = static_cast<int>(std::min(be32(16), 0x7fffffffll));
      *height = static_cast<int>(std::min(be32(20), 0x7fffffffll));
      return true;
    }
  }
  int channels = 0;
  if (stbi_info(path.c_str(), width, height, &channels)) return true;
  *error = stbi_failure_reason();
  return false;
}

bool AllDigits(const std::string& s) {
  return !s.empty() && s.size() < 4 &&
         std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}
// The video decoder writes a line to stderr for every damaged part of a broken file, many a
// frame; what matters to a run reaches its log as reads that fail. OpenCV reads the level
// once, when it first opens a video, and a level the user set is kept.
void QuietVideoDecoderLog() {
  static std::once_flag once;
  std::call_once(once, [] { setenv("OPENCV_FFMPEG_LOGLEVEL", "-8", /*overwrite=*/0); });
}
}  // namespace

bool CameraSource::IsPictureFile(const std::string& path) {
  const std::string ext = Lower(std::filesystem::path(path).extension().string());
  return ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".bmp";
}

std::string CameraSource::CheckSize(const std::string& what, long long width, long long height) {
  if (width > 0 && height > 0 && width * height <= kMaxPixels) return {};
  return what + " is " + std::to_string(width) + "x" + std::to_string(height) + ", more than the " +
         std::to_string(kMaxPixels) + " pixels a camera picture may have";
}

bool CameraSource::Open(const std::string& spec) {
  kind_ = Kind::kNone;
  capture_.release();
  picture_.release();
  spec_ = spec;
  error_.clear();
  next_frame_ = 0;
  last_index_ = -1;
  last_.release();
  picture_given_ = false;
  if (spec.empty()) {
    error_ = "no camera given";
    return false;
  }
  try {
    if (AllDigits(spec) || spec.rfind("/dev/video", 0) == 0) {
      const int index = AllDigits(spec) ? std::stoi(spec) : -1;
      const bool ok = index >= 0 ? capture_.open(index, cv::CAP_V4L2)
                                 : capture_.open(spec, cv::CAP_V4L2);
      if (!ok || !capture_.isOpened()) {
        error_ = "camera " + spec + " cannot be opened";
        return false;
      }
      error_ = CheckSize("camera " + spec,
                         static_cast<long long>(capture_.get(cv::CAP_PROP_FRAME_WIDTH)),
                         static_cast<long long>(capture_.get(cv::CAP_PROP_FRAME_HEIGHT)));
      if (!error_.empty()) {
        capture_.release();
        return false;
      }
      // Only the newest picture matters: a deep queue would show the past.
      capture_.set(cv::CAP_PROP_BUFFERSIZE, 1);
      kind_ = Kind::kDevice;
      return true;
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(spec, ec)) {
      error_ = "camera file " + spec + " is not there";
      return false;
    }
    if (IsPictureFile(spec)) {
      // The size from the header first: decoding a huge picture is what must not happen.
      int width = 0, height = 0;
      if (std::string why; !HeaderSize(spec, &width, &height, &why)) {
        error_ = "camera picture " + spec + " cannot be read: " + why;
        return false;
      }
      if (error_ = CheckSize("camera picture " + spec, width, height); !error_.empty()) {
        return false;
      }
      picture_ = cv::imread(spec, cv::IMREAD_COLOR);
      if (picture_.empty()) {
        error_ = "camera picture " + spec + " cannot be decoded";
        return false;
      }
      kind_ = Kind::kPicture;
      return true;
    }
    QuietVideoDecoderLog();
    if (!capture_.open(spec, cv::CAP_ANY) || !capture_.isOpened()) {
      error_ = "camera video " + spec + " cannot be opened";
      return false;
    }
    error_ = CheckSize("camera video " + spec,
                       static_cast<long long>(capture_.get(cv::CAP_PROP_FRAME_WIDTH)),
                       static_cast<long long>(capture_.get(cv::CAP_PROP_FRAME_HEIGHT)));
    if (!error_.empty()) {
      capture_.release();
      return false;
    }
    fps_ = capture_.get(cv::CAP_PROP_FPS);
    if (!(fps_ > 0 && fps_ < 1000)) fps_ = 30;
    frame_count_ = static_cast<long long>(capture_.get(cv::CAP_PROP_FRAME_COUNT));
    kind_ = Kind::kVideo;
    return true;
  } catch (const cv::Exception& e) {
    error_ = "camera " + spec + ": " + e.what();
    kind_ = Kind::kNone;
    return false;
  }
}

bool CameraSource::Read(double t, cv::Mat& out) {
  last_read_new_ = true;
  // A frame larger than the stream announced is not passed on.
  const auto fits = [&out] {
    if (CheckSize("", out.cols, out.rows).empty()) return true;
    out.release();
    return false;
  };
  try {
    switch (kind_) {
      case Kind::kNone:
        return false;
      case Kind::kPicture:
        picture_.copyTo(out);
        last_read_new_ = !picture_given_;
        picture_given_ = true;
        return true;
      case Kind::kDevice:
        return capture_.read(out) && !out.empty() && fits();
      case Kind::kVideo: {
        // A clock that adds up frame lengths lands a hair short of a frame's start.
        long long want = static_cast<long long>(std::floor(std::max(0.0, t) * fps_ + 1e-6));
        if (frame_count_ > 0) want %= frame_count_;
        if (want == last_index_) {
          last_.copyTo(out);
          last_read_new_ = false;
          return true;
        }
        if (want < next_frame_) {
          // Looped (or asked for an earlier time): start over.
          capture_.set(cv::CAP_PROP_POS_FRAMES, 0);
          next_frame_ = 0;
        }
        // Skip the frames between; grabbing without decoding is cheap.
        while (next_frame_ < want) {
          if (!capture_.grab()) break;
          ++next_frame_;
        }
        want = next_frame_;
        if (!capture_.read(out) || out.empty()) {
          // The count may overstate the frames; the end loops to the start.
          capture_.set(cv::CAP_PROP_POS_FRAMES, 0);
          next_frame_ = 0;
          if (!capture_.read(out) || out.empty()) return false;
          want = 0;
        }
        if (!fits()) return false;
        next_frame_ = want + 1;
        last_index_ = want;
        out.copyTo(last_);
        return true;
      }
    }
  } catch (const cv::Exception&) {
    return false;
  }
  return false;
}

}  // namespace engine::face
