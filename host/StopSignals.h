#pragma once

#include <string>

namespace kiln::host {

// SIGINT and SIGTERM end a run the way a closed window does: the frame loop sees the
// request, and what was being recorded is finished and saved before the process exits. A
// second signal while that goes on ends the process at once, as the signal would have.
void InstallStopSignals();
// The signal that asked the run to stop ("SIGINT", "SIGTERM"), or "" when none came.
std::string StopSignal();

}  // namespace kiln::host
