#pragma once

// Where a test leaves pictures for a person to look at: the folder it was built with, or a
// folder below it named for the OpenGL the test runs on when KILN_GL chooses one, so that
// the same test run on both contexts at once keeps two sets apart.

#include <cstdlib>
#include <filesystem>
#include <string>

namespace kiln::test {

inline std::string TestOutputFolder(const std::string& built_with) {
  const char* gl = std::getenv("KILN_GL");
  if (gl == nullptr || (std::string(gl) != "desktop" && std::string(gl) != "gles"))
    return built_with;
  const std::filesystem::path folder = std::filesystem::path(built_with) / gl;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  return folder.string();
}

}  // namespace kiln::test
