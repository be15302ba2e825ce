#pragma once

#include <memory>
#include <string>

#include "engine/media/DrawnFrameFeed.h"
#include "engine/media/Mp4Recorder.h"
#include "engine/media/RecordingClock.h"

namespace kiln::host {

// What `kiln run --record FILE[@START[:SECONDS]]` asks for: the whole screen, UI included,
// from START seconds of the run's clock for SECONDS (negative: until the run ends).
struct RecordRequest {
  std::string file;
  double start = 0;
  double seconds = -1;
};

// "run.mp4", "run.mp4@5", "run.mp4@5:30" -> the request; false when a time is malformed or
// not a run time (CheckTime).
bool ParseRecord(const std::string& text, RecordRequest* out);

// Records the frames of the open frame renderer into an MP4 at 30 fps, the screen's size
// (rounded down to even numbers), on the clock it is handed. Starts and stops as the clock
// reaches the request's times.
class ScreenRecording {
 public:
  ScreenRecording(RecordRequest request, engine::media::RecordingClock::Source clock);
  ~ScreenRecording();
  ScreenRecording(const ScreenRecording&) = delete;
  ScreenRecording& operator=(const ScreenRecording&) = delete;

  // Before each frame with the clock's time then: starts or stops the recording as due.
  void Update(double now);
  // Finishes the file and waits for it; false (with a log line) when the video could not be
  // recorded or has no frame.
  bool Finish();

 private:
  void Start();
  // Once the recorder's set-up is over: a failed one is logged and ends the recording.
  void CheckSetUp();
  void Stop();

  RecordRequest request_;
  engine::media::RecordingClock::Source source_;
  std::shared_ptr<engine::media::Mp4Recorder> recorder_;
  std::unique_ptr<engine::media::DrawnFrameFeed> input_;
  // Waiting for its start, recording, stopped (its file finishing or finished), or failed.
  enum class State { kWaiting, kRecording, kStopped, kFailed };
  State state_ = State::kWaiting;
};

}  // namespace kiln::host
