#include "engine/app/Application.h"

#include <string>

#include "engine/core/Log.h"

namespace engine::app {
namespace {
int& Rate() {
  static int rate = -1;
  return rate;
}
}  // namespace

int Application::targetFrameRate() { return Rate(); }

void Application::SetTargetFrameRate(int fps) {
  Rate() = fps;
  Log("Target frame rate " + std::to_string(fps));
}

void Application::Reset() { Rate() = -1; }

}  // namespace engine::app
