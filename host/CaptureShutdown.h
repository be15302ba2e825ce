#pragma once

namespace engine {
class World;
}

namespace kiln::host {

// At the end of a run, while the screen is still open: videos still recording are stopped
// and finished, and every finished video and photo is handed to the gallery before the run
// returns. Waits at most `seconds` of wall time for the encoders and the gallery.
void FinishCaptures(engine::World& world, double seconds = 60);

}  // namespace kiln::host
