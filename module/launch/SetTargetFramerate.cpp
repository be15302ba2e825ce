/*
 * Passes the stored frame rate to the application at Start and again whenever the setter or
 * SetFrameRate is called.
 */
#include "module/launch/SetTargetFramerate.h"

#include "engine/app/Application.h"

namespace kiln {

void SetTargetFramerate::set_targetFrameRate(std::int32_t value) {
  m_TargetFrameRate = value;
  SetFrameRate();
}

void SetTargetFramerate::Start() { SetFrameRate(); }

void SetTargetFramerate::SetFrameRate() {
  engine::app::Application::SetTargetFrameRate(m_TargetFrameRate);
}

}  // namespace kiln
