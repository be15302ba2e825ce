#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/PendingWork.h"

namespace engine::media {

struct RecorderSettings {
  int width = 720;
  int height = 1280;
  int frame_rate = 30;
  int sample_rate = 0;  // 0: no sound track
  int channels = 0;     // 0: no sound track
  std::int64_t video_bit_rate = 5909760;
  double key_frame_interval = 3;  // seconds
  std::string path;               // the MP4 file to write
  // Video frames waiting for the encoder; a frame beyond that is dropped and counted. Each
  // is a whole picture (3.7 MB at 720x1280), so the bound is what a CPU that falls behind
  // can cost in memory.
  int queue_frames = 4;
};

struct RecorderStats {
  std::int64_t frames_queued = 0;
  std::int64_t frames_encoded = 0;
  std::int64_t frames_dropped = 0;  // the queue was full
  std::int64_t frames_late = 0;     // stamped at or before the previous frame's slot
  // Slots of the frame rate that got no frame of their own (a frame drawn late, dropped or
  // stamped into the slot before) and show the picture before them again.
  std::int64_t frames_repeated = 0;
  std::int64_t audio_frames = 0;  // sample frames written to the sound track
};

// An MP4 file of H.264 video (libx264 at a fixed bit rate with a key frame at each multiple
// of the interval on the recording clock) and, when asked, AAC sound. Every slot of the
// frame rate from the first frame to the last has a picture: a slot that got no frame of its
// own repeats the one before it, so the file plays at its frame rate whatever the screen
// drew and each picture stays at its own time. Frames and samples
// are handed over from the main and the audio thread with their time stamps on one clock;
// conversion, scaling and encoding run on the recorder's own thread. Sound is laid where
// its stamps say: a gap becomes silence, an overlap is left out, and the sound track ends
// where the picture ends. The file is written under "<path>.part" and gets its name only
// once it is whole. Dispose() finishes the file there and then hands `on_complete` the
// file's path on the main thread (through the main-thread queue); a recording that failed
// calls it with an empty path.
class Mp4Recorder {
 public:
  Mp4Recorder(RecorderSettings settings, std::function<void(std::string)> on_complete);
  ~Mp4Recorder();
  Mp4Recorder(const Mp4Recorder&) = delete;
  Mp4Recorder& operator=(const Mp4Recorder&) = delete;

  // False when the file or the encoders could not be set up; error() says why. Both wait
  // until the set-up on the recorder's thread is over; ready() says whether it is.
  bool ok() const;
  const std::string& error() const;
  bool ready() const;
  const RecorderSettings& settings() const { return settings_; }

  // One RGBA frame of any size (scaled to the video size), rows bottom-up when
  // `bottom_up`. `time` is seconds on the recording clock. False when the frame was
  // dropped because the encoder is behind, or the recorder is finished or failed.
  bool CommitFrame(const std::uint8_t* rgba, int width, int height, bool bottom_up, double time);
  // Interleaved float samples with `channels` per frame at the recorder's sample rate; the
  // first call fixes where the sound track starts. Ignored without a sound track.
  void CommitSamples(const float* samples, int frames, int channels, double time);

  // Finishes the file asynchronously; later calls do nothing. A recorder that could not be
  // set up calls `on_complete` with an empty path.
  void Dispose();
  // Blocks until the file is finished (tests and shutdown).
  void Wait();
  bool finished() const { return finished_; }

  RecorderStats stats() const;

  // Recorders of this process that were disposed and whose file is not finished yet (an
  // exit waits for them).
  static int Unfinished();
  // The name a file has while it is being written.
  static std::string WorkingName(const std::string& path) { return path + ".part"; }

 private:
  struct Frame {
    std::vector<std::uint8_t> rgba;
    int width = 0, height = 0;
    bool bottom_up = false;
    double time = 0;
    // Held from the hand-over until the frame is encoded: a run on a virtual clock lets the
    // encoder's time pass, as the wall clock would, instead of overrunning its queue.
    PendingWork::Token pending;
  };
  struct Encoder;

  // Sets up the file and the encoders; on failure error_ says why.
  void Open(Encoder& e, bool with_sound);
  void Fail(const std::string& why);
  void Run();
  // Encodes the converted picture in the encoder's frame at `pts` (slots of the frame rate),
  // a key frame when it is the first of its interval.
  bool EncodePicture(Encoder& e, std::int64_t pts, std::string& error);
  void Finish(bool ok);

  RecorderSettings settings_;
  std::function<void(std::string)> on_complete_;
  std::unique_ptr<Encoder> encoder_;
  bool ok_ = false;
  bool opened_ = false;  // the set-up is over, well or not
  std::string error_;

  mutable std::mutex mutex_;
  mutable std::condition_variable opened_cv_;
  std::condition_variable wake_;
  std::condition_variable done_cv_;
  std::deque<Frame> frames_;
  std::vector<Frame> spare_;        // buffers reused so a steady recording does not allocate
  std::vector<float> samples_;      // placed on the sound track, not yet taken
  std::int64_t track_frames_ = -1;  // sample frames placed so far (-1: none yet)
  double latest_frame_time_ = -1;   // stamp of the newest video frame handed over
  bool disposing_ = false;
  bool counted_ = false;  // among Unfinished()
  std::atomic<bool> finished_{false};
  RecorderStats stats_;
  std::thread worker_;
};

}  // namespace engine::media
