// kiln-face-clip PHOTO OUT.avi [MOTION.jsonl] [FACE_X FACE_Y]: writes the known-motion
// demo clip of a face photo (640x480, 30 fps, 3 s) and the motion of every frame.
#include <cstdio>
#include <cstdlib>
#include <opencv2/imgcodecs.hpp>
#include <string>

#include "engine/face/KnownMotionClip.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: kiln-face-clip PHOTO OUT.avi [MOTION.jsonl] [FACE_X FACE_Y]\n");
    return 2;
  }
  cv::Mat photo = cv::imread(argv[1], cv::IMREAD_COLOR);
  if (photo.empty()) {
    std::fprintf(stderr, "kiln-face-clip: %s cannot be read as a picture\n", argv[1]);
    return 1;
  }
  engine::face::KnownMotionClip clip;
  clip.centre = {photo.cols * 0.5f, photo.rows * 0.5f};
  if (argc >= 6) clip.centre = {std::strtof(argv[4], nullptr), std::strtof(argv[5], nullptr)};
  const std::string motion = argc >= 4 ? argv[3] : std::string(argv[2]) + ".motion.jsonl";
  if (!clip.Write(photo, argv[2], motion)) {
    std::fprintf(stderr, "kiln-face-clip: cannot write %s or %s\n", argv[2], motion.c_str());
    return 1;
  }
  std::printf("%s: %d frames at %.0f fps; motion in %s\n", argv[2], clip.frames, clip.fps,
              motion.c_str());
  return 0;
}
