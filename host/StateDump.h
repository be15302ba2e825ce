#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "host/RunOutput.h"

namespace engine {
class World;
}

namespace kiln::host {

// The scene tree as JSON (--dump): once at the end of the run, or with --dump-every a list of
// snapshots, one every `every` seconds of the run's clock and the last at the end, the file
// rewritten whole with each. A file that cannot be written fails the run.
class StateDump : public RunOutput {
 public:
  enum class Mode { kAtEnd, kEvery };

  // `every` <= 0: only at the end.
  StateDump(std::string file, double every, const engine::World& world);

  Mode mode() const { return every_ > 0 ? Mode::kEvery : Mode::kAtEnd; }

  void AfterPresent() override;
  bool Finish() override;

 private:
  void Write(bool final_dump);

  std::string file_;
  double every_;
  const engine::World& world_;
  double next_;
  nlohmann::json snapshots_ = nlohmann::json::array();
  bool written_ = true;
};

}  // namespace kiln::host
