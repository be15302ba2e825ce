// Writes the scene tree of --dump and --dump-every.

#include "host/StateDump.h"

#include <cstdio>
#include <fstream>

#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace kiln::host {

namespace {

// Through a file beside it, so a reader never sees half a dump.
bool WriteJson(const std::string& file, const nlohmann::json& j) {
  std::string tmp = file + ".tmp";
  {
    std::ofstream out(tmp);
    if (!out) return false;
    out << j.dump(2) << "\n";
    if (!out) return false;
  }
  return std::rename(tmp.c_str(), file.c_str()) == 0;
}

}  // namespace

StateDump::StateDump(std::string file, double every, const engine::World& world)
    : file_(std::move(file)), every_(every), world_(world), next_(every > 0 ? every : -1) {}

void StateDump::AfterPresent() {
  if (mode() != Mode::kEvery || world_.time().time + 1e-9 < next_) return;
  Write(false);
  next_ += every_;
}

bool StateDump::Finish() {
  Write(true);
  return written_;
}

void StateDump::Write(bool final_dump) {
  nlohmann::json tree = world_.Dump();
  bool ok;
  if (mode() == Mode::kEvery) {
    // The last snapshot is not repeated when the run ends on its time.
    if (!final_dump || snapshots_.empty() || snapshots_.back()["time"] != tree["time"]) {
      snapshots_.push_back(tree);
    }
    ok = WriteJson(file_, snapshots_);
  } else {
    ok = WriteJson(file_, tree);
  }
  if (!ok) {
    engine::Log("Cannot write the dump file " + file_);
    written_ = false;
  }
}

}  // namespace kiln::host
