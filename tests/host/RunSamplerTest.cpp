// The samples of a long run: what the world holds, counted shown or not, one line per
// sampling time however the frames fall; and the clock a replaying feed follows.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/ClockFile.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/LineRenderer.h"
#include "host/RunSampler.h"
#include "module/tracker/field/PlayerCard.h"

namespace kiln::host {
namespace {

std::vector<std::string> Lines(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::filesystem::path TempFile(const char* name) {
  return std::filesystem::temp_directory_path() /
         (std::string("kiln-sampler-") + std::to_string(::getpid()) + "-" + name);
}

TEST(RunSamplerTest, CountsWhatTheWorldHoldsShownOrHidden) {
  engine::World world;
  engine::GameObject* root = world.CreateGameObject("PlayLineRoot");
  auto line = [&](const char* name, bool shown, engine::Transform* parent) {
    engine::GameObject* go = world.CreateGameObject(name, parent);
    go->AddComponent<engine::render::LineRenderer>();
    go->SetActive(shown);
    return go;
  };
  line("Shown", true, &root->transform());
  line("Hidden", false, &root->transform());
  // A shown line under a hidden parent is not on screen.
  engine::GameObject* hidden_parent = world.CreateGameObject("Closed", &root->transform());
  hidden_parent->SetActive(false);
  line("UnderHidden", true, &hidden_parent->transform());
  for (int i = 0; i < 3; ++i) {
    engine::GameObject* marker = world.CreateGameObject("Marker", &root->transform());
    marker->tag = "Marker";
    marker->SetActive(i == 0);
  }
  world.CreateGameObject("HeadShotCard", &hidden_parent->transform())->AddComponent<PlayerCard>();
  world.timers().Schedule(
      root->id(), [] {}, 10, 1);

  RunSampler::Sample s = RunSampler::Take(world, 7);
  EXPECT_EQ(s.objects, 9);
  EXPECT_EQ(s.lines_shown, 1);
  EXPECT_EQ(s.lines_hidden, 2);
  EXPECT_EQ(s.markers, 3);
  EXPECT_EQ(s.cards, 1);
  EXPECT_EQ(s.textures, 7u);
  EXPECT_EQ(s.timers, 1u);
  EXPECT_GT(s.rss_kb, 0);
}

TEST(RunSamplerTest, WritesOneLinePerSamplingTimeWhateverTheFrames) {
  const auto file = TempFile("samples.csv");
  {
    engine::World world;
    world.CreateGameObject("One");
    RunSampler sampler(file.string(), 60, [] { return std::size_t{4}; });
    ASSERT_TRUE(sampler.Open());
    // 30 fps up to 125 s, then one long frame over three sampling times.
    for (int frame = 0; frame < 125 * 30; ++frame) {
      world.Step(1.0 / 30);
      sampler.Update(world);
    }
    world.Step(185);
    sampler.Update(world);
  }
  const auto lines = Lines(file);
  std::filesystem::remove(file);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], RunSampler::kHeader);
  const double expected[] = {60, 120, 310};
  for (int i = 0; i < 3; ++i) {
    double seconds = 0;
    long rss = 0;
    int objects = 0;
    ASSERT_EQ(std::sscanf(lines[i + 1].c_str(), "%lf,%ld,%d", &seconds, &rss, &objects), 3)
        << lines[i + 1];
    EXPECT_NEAR(seconds, expected[i], 0.05);
    EXPECT_GT(rss, 0);
    EXPECT_EQ(objects, 1);
  }
  // Fifteen columns, the textures in the eleventh.
  std::stringstream columns(lines[1]);
  std::vector<std::string> fields;
  for (std::string field; std::getline(columns, field, ',');) fields.push_back(field);
  ASSERT_EQ(fields.size(), 15u);
  EXPECT_EQ(fields[10], "4");
}

TEST(RunSamplerTest, TheFeedReadsTheClockTheRunPublishes) {
  const auto file = TempFile("clock");
  std::filesystem::remove(file);
  engine::ClockFile reader(file.string());
  EXPECT_EQ(reader.Read(), 0);  // no run yet: the replay waits at 0
  {
    engine::ClockFile clock(file.string());
    ASSERT_TRUE(clock.Create());
    EXPECT_EQ(reader.Read(), 0);
    for (double t : {0.5, 61.25, 14460.0333}) {
      clock.Publish(t);
      EXPECT_NEAR(reader.Read(), t, 1e-4);
    }
  }
  // A half-written rewrite (the two copies differ) keeps the last time read.
  {
    std::ofstream torn(file, std::ios::trunc);
    torn << "0000000099.0000 0000000014.0000\n";
  }
  EXPECT_NEAR(reader.Read(), 14460.0333, 1e-4);
  std::filesystem::remove(file);
}

}  // namespace
}  // namespace kiln::host
