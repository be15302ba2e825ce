/*
 * Writes CSV rows of process memory, scene object counts and engine cache and queue sizes at
 * intervals of the run's clock. Open creates the file with its header; Update is then called after
 * each step, and when a row is due it has Take walk the scene and Line format the result. The next
 * due time carries over between calls, and a failed write ends the sampling for good.
 */
#include "host/RunSampler.h"

#include <cstdio>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/net/Request.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/PictureLibrary.h"
#include "module/tracker/field/PlayerCard.h"

namespace kiln::host {

RunSampler::RunSampler(std::string file, double every, std::function<std::size_t()> textures)
    : file_(std::move(file)), every_(every > 0 ? every : 60), textures_(std::move(textures)) {
  // The first row comes one interval into the run, not at time zero.
  next_ = every_;
}

bool RunSampler::Open() {
  out_.open(file_, std::ios::trunc);
  // Flushed before the check, so that a header that cannot be written shows up here and not at the
  // first sample.
  out_ << kHeader << "\n" << std::flush;
  if (!out_) {
    engine::Log("Cannot write the samples file " + file_);
    failed_ = true;
    return false;
  }
  return true;
}

void RunSampler::Update(engine::World& world) {
  if (failed_ || !out_.is_open()) return;
  const double now = world.time().time;
  // With an interval of 10 and a clock at 35 after a long frame, one row is written and next_
  // moves from 10 to 40, so later rows stay on multiples of the interval.
  if (now + 1e-9 < next_) return;
  // A long frame that passed several sampling times gives one line: the state is the same.
  while (next_ <= now + 1e-9) next_ += every_;
  out_ << Line(Take(world, textures_ ? textures_() : 0)) << "\n" << std::flush;
  if (!out_) {
    engine::Log("Cannot write the samples file " + file_ + "; sampling stops");
    failed_ = true;
  }
}

RunSampler::Sample RunSampler::Take(engine::World& world, std::size_t textures) {
  Sample s;
  s.seconds = world.time().time;
  s.rss_kb = ResidentKb();
  // Walks the hierarchy with its own stack, so deep nesting costs no recursion. Children are added
  // whether or not their parent is active, so hidden objects count too.
  std::vector<engine::Transform*> pending(world.roots().begin(), world.roots().end());
  while (!pending.empty()) {
    engine::Transform* t = pending.back();
    pending.pop_back();
    engine::GameObject* go = t->gameObject();
    ++s.objects;
    if (go->GetComponent<engine::render::LineRenderer>()) {
      // The conditional picks which of the two counters is incremented.
      ++(go->activeInHierarchy() ? s.lines_shown : s.lines_hidden);
    }
    if (go->tag == "Marker") ++s.markers;
    if (go->GetComponent<PlayerCard>()) ++s.cards;
    pending.insert(pending.end(), t->children().begin(), t->children().end());
  }
  s.pictures = engine::net::CachedPictures();
  s.picture_kb = engine::net::CachedPictureBytes() / 1024;
  s.built_in = engine::render::PictureLibrary::size();
  s.textures = textures;
  s.tasks = world.scheduler().size();
  s.timers = world.timers().size();
  s.tweens = world.tweens().size();
  s.requests = engine::net::RunningRequests();
  return s;
}

long RunSampler::ResidentKb() {
  // Linux lists the resident memory here as VmRSS; where the file or that line is absent the
  // result is 0.
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[256];
  long kb = 0;
  while (std::fgets(line, sizeof line, f)) {
    if (std::sscanf(line, "VmRSS: %ld kB", &kb) == 1) break;
  }
  std::fclose(f);
  return kb;
}

std::string RunSampler::Line(const Sample& s) {
  char text[256];
  // The order of values is the column order, so a new one needs its place in kHeader as well.
  std::snprintf(text, sizeof text, "%.3f,%ld,%d,%d,%d,%d,%d,%zu,%zu,%zu,%zu,%zu,%zu,%zu,%d",
                s.seconds, s.rss_kb, s.objects, s.lines_shown, s.lines_hidden, s.markers, s.cards,
                s.pictures, s.picture_kb, s.built_in, s.textures, s.tasks, s.timers, s.tweens,
                s.requests);
  return text;
}

}  // namespace kiln::host
