/*
 * Records the drawn screen into a video file between two run times. ParseRecord turns the option
 * text into a request, and Update, called once before each frame is drawn, starts and stops the
 * recorder by the run's clock. The state goes from waiting to recording to stopped, or to failed
 * from any of them. Finish must come last: it waits for the recorder and tells whether a video was
 * made.
 */
#include "host/ScreenRecording.h"

#include <algorithm>
#include <utility>

#include "engine/app/Screen.h"
#include "engine/core/Log.h"
#include "engine/render/FrameRenderer.h"
#include "host/RunChecks.h"

namespace kiln::host {

namespace {

constexpr int kFrameRate = 30;

// A number that is all of `text` and a run time.
bool ParseTime(const std::string& text, double* out) {
  try {
    // `used` catches trailing text: "5s" parses as 5 with one character used of two, so it is
    // refused. Text without a number makes stod throw.
    size_t used = 0;
    double t = std::stod(text, &used);
    if (used != text.size() || !CheckTime(t).empty()) return false;
    *out = t;
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

// "out.mp4@2:5" gives the file out.mp4, start 2 and length 5; without '@' the whole text is the
// file. The last '@' splits, and *out changes only on success.
bool ParseRecord(const std::string& text, RecordRequest* out) {
  RecordRequest r;
  auto at = text.rfind('@');
  r.file = text.substr(0, at);
  if (r.file.empty()) return false;
  if (at != std::string::npos) {
    std::string times = text.substr(at + 1);
    auto colon = times.find(':');
    if (!ParseTime(times.substr(0, colon), &r.start)) return false;
    if (colon != std::string::npos && !ParseTime(times.substr(colon + 1), &r.seconds)) {
      return false;
    }
  }
  *out = std::move(r);
  return true;
}

ScreenRecording::ScreenRecording(RecordRequest request, engine::media::RecordingClock::Source clock)
    : request_(std::move(request)), source_(std::move(clock)) {}

ScreenRecording::~ScreenRecording() { Finish(); }

void ScreenRecording::Update(double now) {
  // The 1e-9 absorbs rounding in summed frame times. With start 2 and length 5, recording stops at
  // the first update reaching 7, before that frame is drawn; a negative length sets no end.
  if (state_ == State::kWaiting && now + 1e-9 >= request_.start) Start();
  CheckSetUp();
  if (state_ == State::kRecording && request_.seconds >= 0 &&
      now + 1e-9 >= request_.start + request_.seconds) {
    Stop();
  }
}

void ScreenRecording::Start() {
  if (!engine::render::FrameRenderer::Current()) {
    engine::Log("--record: nothing is drawn, so " + request_.file + " is not recorded");
    state_ = State::kFailed;
    return;
  }
  engine::media::RecorderSettings s;
  // Clearing the lowest bit makes both sizes even, so 1281 becomes 1280.
  s.width = engine::app::Screen::width() & ~1;
  s.height = engine::app::Screen::height() & ~1;
  s.frame_rate = kFrameRate;
  s.path = request_.file;
  // The encoders are set up on the recorder's thread; the first frames wait in its queue
  // meanwhile, and a set-up that fails is found out by a later frame (CheckSetUp).
  recorder_ = std::make_shared<engine::media::Mp4Recorder>(s, nullptr);
  state_ = State::kRecording;
  // The video's time 0 is the request's start (this runs just before that frame is drawn).
  auto clock = [source = source_, start = request_.start] {
    // The tolerance in Update can start a recording a hair before its time, so the difference is
    // held at 0 or above.
    return std::max(0.0, source() - start);
  };
  input_ = std::make_unique<engine::media::DrawnFrameFeed>(
      recorder_, std::make_shared<engine::media::RecordingClock>(clock),
      engine::media::DrawnFrameFeed::Source::kWholeFrame);
  engine::Log("Recording the screen into " + request_.file + " at " + std::to_string(s.width) +
              "x" + std::to_string(s.height));
}

void ScreenRecording::CheckSetUp() {
  // Until ready() the set-up has no result to judge. A failure already noted returns here, so it
  // is logged once.
  if (state_ == State::kFailed || !recorder_ || !recorder_->ready() || recorder_->ok()) return;
  engine::Log("--record: " + request_.file + " cannot be recorded: " + recorder_->error());
  // Stop sets kStopped, so kFailed has to be assigned after it.
  if (state_ == State::kRecording) Stop();
  state_ = State::kFailed;
}

void ScreenRecording::Stop() {
  state_ = State::kStopped;
  // The feed is closed before the recorder it hands frames to.
  if (input_) input_->Dispose();
  if (recorder_) recorder_->Dispose();
}

bool ScreenRecording::Finish() {
  if (state_ == State::kWaiting) {
    state_ = State::kFailed;
    engine::Log("--record: the run ended before " + request_.file + " was to start");
    return false;
  }
  if (state_ == State::kRecording) Stop();
  // A second call, such as the destructor's, ends here with the earlier result, since the recorder
  // is already released.
  if (!recorder_) return state_ != State::kFailed;
  recorder_->Wait();
  // A set-up failure may only show once Wait has returned, so it is looked for again.
  CheckSetUp();
  if (state_ == State::kFailed) {
    recorder_.reset();
    input_.reset();
    return false;
  }
  const auto stats = recorder_->stats();
  recorder_.reset();
  input_.reset();
  if (stats.frames_encoded == 0) {
    engine::Log("--record: " + request_.file + " got no frame");
    state_ = State::kFailed;
    return false;
  }
  engine::Log("Recorded " + request_.file + ": " + std::to_string(stats.frames_encoded) +
              " frames (" + std::to_string(stats.frames_dropped) + " dropped)");
  return state_ != State::kFailed;
}

}  // namespace kiln::host
