#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/RunOutput.h"
#include "host/Runner.h"

namespace kiln::host {

// The screenshots of --screenshot: each taken once, after the first frame whose time has come
// has been drawn. One that cannot be saved fails the run; one the run ends before is only
// logged.
class ScreenshotSchedule : public RunOutput {
 public:
  enum class State { kWaiting, kTaken, kFailed };

  // `take` saves the frame last drawn as a PNG, false when it cannot; `now` is the run's clock.
  ScreenshotSchedule(const std::vector<RunOptions::Screenshot>& shots,
                     std::function<bool(const std::string&)> take, std::function<double()> now);

  void AfterStep() override;
  // Logs the screenshots the run ended before.
  bool Finish() override;

  State state(std::size_t shot) const { return shots_[shot].second; }

 private:
  std::vector<std::pair<RunOptions::Screenshot, State>> shots_;
  std::function<bool(const std::string&)> take_;
  std::function<double()> now_;
};

}  // namespace kiln::host
