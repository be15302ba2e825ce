/*
 * Passes taps on to the recorder and, each frame, redraws the label and background from the
 * recorder's own state, so a recording ended elsewhere also returns the button to idle.
 */
#include "module/capture/RecordControl.h"

#include <cmath>

namespace kiln {

namespace {
constexpr engine::Color kRecording{0.86f, 0.12f, 0.12f, 1};
}  // namespace

std::string RecordControl::Elapsed(double seconds) {
  const long whole = seconds > 0 ? static_cast<long>(std::floor(seconds)) : 0;
  const long s = whole % 60;
  return std::to_string(whole / 60) + ":" + (s < 10 ? "0" : "") + std::to_string(s);
}

void RecordControl::Toggle() {
  Recorder* r = recorder.get();
  if (!r) return;
  if (r->isRecording()) {
    r->StopRecording();
  } else {
    r->StartRecording();
  }
}

void RecordControl::Update() {
  Recorder* r = recorder.get();
  const bool on = r && r->isRecording();
  if (label) label->text = on ? Elapsed(r->RecordingSeconds()) : idleText;
  if (auto* bg = background.get()) {
    // Read once, before the first write below, since a later read could take the recording red for
    // the idle colour.
    if (!have_idle_color_) {
      idle_color_ = bg->color;
      have_idle_color_ = true;
    }
    bg->color = on ? kRecording : idle_color_;
  }
}

}  // namespace kiln
