#pragma once

#include <filesystem>

#include "host/Runner.h"

namespace engine {
class World;
namespace render {
class FrameRenderer;
}
}  // namespace engine

namespace kiln::host {

class DesktopBridge;

// The steps before a run's first frame, in the order Run() takes them.

// The process before the module starts: the files the run reads and writes checked, the
// engine's folders and camera, the settings store with the launch settings written, every
// component type known and the screen's size. 0 when the run can start, else its exit code:
// 2 for a refused file (with the reason on stderr), 1 when the store cannot be written.
// `scene_file` is the layout --scene-file names, resolved.
int PrepareProcess(const RunOptions& o, std::filesystem::path* scene_file);

// The play trace file (--trace-plays) and the culture of dates and times (--locale); false
// (with a log line) when the trace cannot be written.
bool PrepareModule(const RunOptions& o);

// The screen: a window when there is a display, off-screen headless, none with --no-render.
// Goes on without drawing, with a log line, when no display opens. The host's "send to
// background" minimises the window.
void OpenScreen(const RunOptions& o, engine::render::FrameRenderer& frame, DesktopBridge& bridge);

// The launch scene, or the layout of --scene-file; false (with a log line) when it cannot be
// loaded.
bool LoadFirstScene(engine::World& world, const RunOptions& o,
                    const std::filesystem::path& scene_file);

}  // namespace kiln::host
