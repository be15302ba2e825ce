#include "engine/face/CameraPictureSource.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <opencv2/imgproc.hpp>
#include <optional>
#include <string_view>

#include "engine/net/PictureDecoder.h"

namespace engine::face {
namespace {
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
// The whole of a picture file, if it is at most `max_bytes`; nothing with `error` set
// otherwise (the size is judged before anything is read).
std::optional<std::string> ReadPictureFile(const std::string& path, std::uintmax_t max_bytes,
                                           std::string* error) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec) {
    *error = ec.message();
    return std::nullopt;
  }
  if (size > max_bytes) {
    *error = "it has " + std::to_string(size) + " bytes, more than " + std::to_string(max_bytes);
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  if (!in.read(bytes.data(), static_cast<std::streamsize>(size)) || in.peek() != EOF) {
    *error = "it changed while it was read";
    return std::nullopt;
  }
  return bytes;
}

bool IsPng(std::string_view bytes) { return bytes.starts_with("\x89PNG\r\n\x1a\n"); }

// The size a PNG or JPEG's header announces. A PNG's is read here, since the decoder
// refuses to say it for one too large to decode.
bool HeaderSize(std::string_view bytes, int* width, int* height, std::string* why) {
  if (IsPng(bytes) && bytes.size() >= 24 && bytes.substr(12, 4) == "IHDR") {
    const auto be32 = [&](std::size_t at) {
      long long v = 0;
      for (std::size_t i = at; i < at + 4; ++i) v = v << 8 | static_cast<unsigned char>(bytes[i]);
      return static_cast<int>(std::min(v, 0x7fffffffll));
    };
    *width = be32(16);
    *height = be32(20);
    return true;
  }
  return net::PictureSize(bytes, width, height, why);
}

bool AllDigits(const std::string& s) {
  return !s.empty() && s.size() < 4 &&
         std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}
}  // namespace

bool CameraPictureSource::IsPictureFile(const std::string& path) {
  const std::string ext = Lower(std::filesystem::path(path).extension().string());
  return ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".bmp";
}

std::string CameraPictureSource::CheckSize(const std::string& what, long long width,
                                           long long height) {
  if (width > 0 && height > 0 && width * height <= kMaxPixels) return {};
  return what + " is " + std::to_string(width) + "x" + std::to_string(height) + ", more than the " +
         std::to_string(kMaxPixels) + " pixels a camera picture may have";
}

bool CameraPictureSource::Open(const std::string& spec) {
  kind_ = Kind::kNone;
  device_.Close();
  video_.Close();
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
      const std::string device = AllDigits(spec) ? "/dev/video" + spec : spec;
      std::string why;
      if (!device_.Open(device, kMaxPixels, &why)) {
        error_ = "camera " + spec + " cannot be opened: " + why;
        return false;
      }
      kind_ = Kind::kDevice;
      return true;
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(spec, ec)) {
      error_ = "camera file " + spec + " is not there";
      return false;
    }
    if (IsPictureFile(spec)) {
      // Only PNG and JPEG, by their bytes, and through the decoder that checks what it
      // trusts: the general image reader would hand a file of another kind, whatever its
      // name, to a reader of that kind.
      std::string why;
      const std::optional<std::string> bytes = ReadPictureFile(spec, kMaxFileBytes, &why);
      if (!bytes) {
        error_ = "camera picture " + spec + " cannot be read: " + why;
        return false;
      }
      if (!IsPng(*bytes) && !bytes->starts_with("\xff\xd8\xff")) {
        error_ = "camera picture " + spec + " is neither PNG nor JPEG";
        return false;
      }
      // The size from the header first: decoding a huge picture is what must not happen.
      int width = 0, height = 0;
      if (!HeaderSize(*bytes, &width, &height, &why)) {
        error_ = "camera picture " + spec + ": " + why;
        return false;
      }
      if (error_ = CheckSize("camera picture " + spec, width, height); !error_.empty()) {
        return false;
      }
      const PictureRef rgba = net::DecodePicture(*bytes, kMaxPixels, &why);
      if (!rgba) {
        error_ = "camera picture " + spec + ": " + why;
        return false;
      }
      const cv::Mat wrapped(rgba->height, rgba->width, CV_8UC4, rgba->rgba.data());
      cv::cvtColor(wrapped, picture_, cv::COLOR_RGBA2BGR);
      kind_ = Kind::kPicture;
      return true;
    }
    std::string why;
    if (!video_.Open(spec, kMaxPixels, &why)) {
      error_ = "camera video " + spec + " cannot be opened: " + why;
      return false;
    }
    error_ = CheckSize("camera video " + spec, video_.width(), video_.height());
    if (!error_.empty()) {
      video_.Close();
      return false;
    }
    fps_ = video_.fps();
    if (!(fps_ > 0 && fps_ < 1000)) fps_ = 30;
    frame_count_ = video_.frame_count();
    kind_ = Kind::kVideo;
    return true;
  } catch (const cv::Exception& e) {
    error_ = "camera " + spec + ": " + e.what();
    kind_ = Kind::kNone;
    return false;
  }
}

bool CameraPictureSource::Read(double t, cv::Mat& out) {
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
        return device_.Read(out) && !out.empty() && fits();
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
          video_.Rewind();
          next_frame_ = 0;
        }
        // Skip the frames between, decoded but not converted.
        while (next_frame_ < want) {
          if (!video_.Skip()) break;
          ++next_frame_;
        }
        want = next_frame_;
        if (!video_.Read(out) || out.empty()) {
          // The count may overstate the frames; the end loops to the start.
          video_.Rewind();
          next_frame_ = 0;
          if (!video_.Read(out) || out.empty()) return false;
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
