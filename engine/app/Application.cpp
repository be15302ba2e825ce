/*
 * The frame rate and the data folder live in function-local statics, created on first use and kept
 * for the whole process; Reset restores the rate alone, so a folder set earlier stays in force.
 */
#include "engine/app/Application.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/core/UserFolders.h"

namespace engine::app {
namespace {
int& Rate() {
  static int rate = -1;
  return rate;
}
std::string& DataPath() {
  static std::string path;
  return path;
}
}  // namespace

std::string Application::persistentDataPath() {
  std::filesystem::path folder = DataPath();
  if (folder.empty()) folder = UserDataFolder() / "kiln";
  // With an error_code a failure is logged instead of thrown, and a folder that already exists is
  // no error. The path is returned either way.
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) Log("The data folder " + folder.string() + " cannot be made: " + ec.message());
  return folder.string();
}

void Application::SetPersistentDataPath(const std::string& folder) { DataPath() = folder; }

int Application::targetFrameRate() { return Rate(); }

void Application::SetTargetFrameRate(int fps) {
  Rate() = fps;
  Log("Target frame rate " + std::to_string(fps));
}

void Application::Reset() { Rate() = -1; }

}  // namespace engine::app
