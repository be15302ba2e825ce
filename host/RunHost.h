#pragma once

#include <fstream>
#include <memory>

#include "host/DesktopBridge.h"
#include "host/Runner.h"

namespace kiln::host {

// The host app's side of a run: the bridge the module calls, attached unless --no-host, whose
// intents are printed as JSON lines (and written to --events), and where photos, videos and
// shared pictures go and which microphone records. Detached again when the run is over.
class RunHost {
 public:
  explicit RunHost(const RunOptions& o);
  ~RunHost();
  RunHost(const RunHost&) = delete;
  RunHost& operator=(const RunHost&) = delete;

  // False (with a log line) when the events file cannot be written; the run does not start.
  bool ok() const { return bridge_ != nullptr; }
  DesktopBridge& bridge() { return *bridge_; }

 private:
  std::ofstream events_;
  std::unique_ptr<DesktopBridge> bridge_;
};

}  // namespace kiln::host
