#pragma once

// Where a test leaves pictures for a person to look at: the folder it was built with, and
// a folder below it named for the other OpenGL when KILN_GL has the test run on the
// context the build does not choose, so that both runs of a test keep their sets apart.

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/render/Display.h"

namespace kiln::test {

inline std::string TestOutputFolder(const std::string& built_with) {
  const char* gl = std::getenv("KILN_GL");
  const engine::render::GlApi api =
      engine::render::ChooseGlApi(engine::render::GlApi::kDefault, gl);
  if (api == engine::render::BuildGlApi()) return built_with;
  const std::filesystem::path folder =
      std::filesystem::path(built_with) / engine::render::GlApiName(api);
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  return folder.string();
}

}  // namespace kiln::test
