#include "engine/media/DrawnFrameFeed.h"

#include <cmath>
#include <string>
#include <utility>

#include "engine/core/Log.h"
#include "engine/render/FrameRenderer.h"

namespace engine::media {

namespace {
// A camera picture older than this on screen is a camera that stopped: frames then go by
// when they are drawn.
constexpr double kLongestPictureDelay = 1.0;
}  // namespace

DrawnFrameFeed::DrawnFrameFeed(std::shared_ptr<Mp4Recorder> recorder,
                               std::shared_ptr<RecordingClock> clock, Source source,
                               PictureTime picture_time)
    : recorder_(std::move(recorder)),
      clock_(std::move(clock)),
      source_(source),
      picture_time_(std::move(picture_time)) {
  frame_ = render::FrameRenderer::Current();
  if (!frame_ || !frame_->is_open()) {
    frame_ = nullptr;
    Log("Recorder: nothing is drawn, so the video gets no frames");
    return;
  }
  auto tap = [this](render::FrameRenderer& f) { OnPicture(f); };
  // The cameras' picture is read only in the frames the video takes: the ones between are
  // drawn as any other frame, in part or not at all.
  tap_ = source_ == Source::kWholeFrame
             ? frame_->AddFrameTap(tap)
             : frame_->AddCameraTap(tap, [this] { return Next().has_value(); });
}

DrawnFrameFeed::~DrawnFrameFeed() { Dispose(); }

void DrawnFrameFeed::Hand(const std::uint8_t* rgba, int w, int h, double time) {
  if (recorder_->CommitFrame(rgba, w, h, true, time)) {
    ++sent_;
  } else {
    ++missed_;  // the recorder logs the drop
  }
}

std::optional<DrawnFrameFeed::Take> DrawnFrameFeed::Next() const {
  const double now = clock_->Now();
  const int fps = recorder_->settings().frame_rate;
  // The frame stands for the nearest slot of the video's rate.
  const auto slot = static_cast<std::int64_t>(std::floor(now * fps + 0.5));
  if (slot < next_slot_) return std::nullopt;
  Take take{now, slot, now, std::nullopt};
  // The frame stands for when its camera picture was taken, when that is known and recent;
  // a frame that shows the same picture as the last one adds nothing to the video.
  if (picture_time_) {
    if (auto taken = picture_time_()) {
      const double t = clock_->FromSoundClock(*taken);
      if (t <= now && now - t < kLongestPictureDelay) {
        if (t == last_picture_) return std::nullopt;
        take.picture = t;
        take.shown = t;
      }
    }
  }
  const auto stamp =
      std::max<std::int64_t>(0, static_cast<std::int64_t>(std::floor(take.shown * fps + 0.5)));
  if (stamp <= last_stamp_) return std::nullopt;  // that picture's slot is in the video already
  take.stamp = stamp;
  return take;
}

void DrawnFrameFeed::OnPicture(render::FrameRenderer& frame) {
  const auto hand = [this](const std::uint8_t* rgba, int w, int h, double t) {
    Hand(rgba, w, h, t);
  };
  readback_->Poll(hand);
  const std::optional<Take> take = Next();
  if (!take) return;
  next_slot_ = take->slot + 1;
  if (take->picture) last_picture_ = *take->picture;
  last_stamp_ = take->stamp;
  const int fps = recorder_->settings().frame_rate;
  // Every read still in flight when the next one is due means the raster work lags (a busy
  // machine): waiting for the oldest costs this frame a little, dropping it costs the video.
  if (readback_->in_flight() == render::AsyncReadback::kSlots) readback_->Poll(hand, true);
  auto& display = frame.display();
  const auto& s = recorder_->settings();
  if (!readback_->Start(display.screen_framebuffer(), display.width(), display.height(), s.width,
                        s.height, static_cast<double>(take->stamp) / fps)) {
    ++missed_;
    Log("Recorder: the frame at " + std::to_string(take->now) +
        " s was not read back: earlier reads are still in flight (" + std::to_string(missed_) +
        " missed so far)");
  }
}

void DrawnFrameFeed::Dispose() {
  if (!frame_) return;
  // After the display has closed there is no context left to finish the reads in.
  if (render::FrameRenderer::Current() == frame_) {
    if (source_ == Source::kWholeFrame) {
      frame_->RemoveFrameTap(tap_);
    } else {
      frame_->RemoveCameraTap(tap_);
    }
    readback_->Poll(
        [this](const std::uint8_t* rgba, int w, int h, double t) { Hand(rgba, w, h, t); }, true);
    readback_->Release();
  } else {
    (void)readback_.release();
  }
  frame_ = nullptr;
}

}  // namespace engine::media
