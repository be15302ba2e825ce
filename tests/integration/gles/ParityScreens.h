#pragma once

// The screens the parity test compares, and how a drawing process leaves them: one PNG per
// screen and the GL renderer's name in the folder KILN_PARITY_OUT names.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "engine/render/FrameRenderer.h"

namespace kiln::test {

inline constexpr const char* kScreens[] = {"tracker_drive", "pre_game", "face_paint"};
inline constexpr char kRendererFile[] = "renderer.txt";
// The tests that draw them (run only by the parity test, in a process per context).
inline constexpr char kDrawFilter[] = "GlParity*Screen.*";

// The folder to draw into; null outside a drawing process.
inline const char* ParityFolder() { return std::getenv("KILN_PARITY_OUT"); }

// Saves the frame's screen as `screen`.png, with the renderer beside it.
inline void SaveScreen(engine::render::FrameRenderer& frame, const std::string& screen) {
  const std::string folder = ParityFolder();
  EXPECT_TRUE(frame.Screenshot(folder + "/" + screen + ".png")) << screen;
  std::ofstream(folder + "/" + kRendererFile) << frame.display().gl_renderer();
}

}  // namespace kiln::test
