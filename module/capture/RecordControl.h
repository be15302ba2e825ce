#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "module/capture/Recorder.h"

namespace kiln {

// The record button of the camera view: a tap starts a video, the next tap stops it. While
// it records, the label shows the elapsed time and the button turns red.
class RecordControl : public engine::Component {
 public:
  engine::Ref<Recorder> recorder;
  engine::Ref<engine::ui::Text> label;
  engine::Ref<engine::ui::Image> background;
  std::string idleText = "REC";

  void Toggle();
  void Update() override;

  // "0:07", "12:30": minutes and seconds of a recording.
  static std::string Elapsed(double seconds);

  static void Declare(engine::Declaration<RecordControl>& d) {
    d.Field("recorder", &RecordControl::recorder)
        .Field("label", &RecordControl::label)
        .Field("background", &RecordControl::background)
        .Field("idleText", &RecordControl::idleText);
    d.Operation("Toggle", &RecordControl::Toggle);
  }

 private:
  engine::Color idle_color_;
  bool have_idle_color_ = false;
};

}  // namespace kiln
