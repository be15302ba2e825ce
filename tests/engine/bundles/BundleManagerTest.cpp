/*
 * These tests fetch a platform's manifest bundle from a loopback server through the static
 * BundleManager and check the hashes it then gives, or the logged reason when there is no
 * manifest. Serve sets the bytes and starts the server, the source address is set next, and
 * Initialize steps the world until the task ends. The network is pumped by a frame-start handler
 * of that world, so a request moves forward only while frames are stepped.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/bundles/BundleManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/net/Request.h"
#include "tests/engine/bundles/BundleFixtures.h"
#include "tests/support/LoopbackServer.h"

namespace {
using engine::bundles::BundleHash;
using engine::bundles::BundleManager;
using engine::bundles::BundleManifest;

class BundleManagerTest : public ::testing::Test {
 protected:
  BundleManagerTest() {
    engine::SetStderrLogging(false);
    world_.onFrameStart.Add([] { engine::net::Pump(); });
  }
  ~BundleManagerTest() override { engine::SetStderrLogging(true); }

  // Called once per test. The handler reads manifest_ when a request arrives, so a later
  // assignment changes the answer without another call.
  void Serve(std::string manifest_bundle) {
    manifest_ = std::move(manifest_bundle);
    server_->Get("/bundles/Android/Android",
                 [this](const httplib::Request&, httplib::Response& res) {
                   res.set_content(manifest_, "application/octet-stream");
                 });
    server_.Start();
  }
  // Runs frames until the initialisation ends.
  void Initialize() {
    engine::TaskHandle op = BundleManager::Initialize();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!op.done() && std::chrono::steady_clock::now() < until) {
      world_.Step(1.0 / 60);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // This ends only the helper, not the test that called it.
    ASSERT_TRUE(op.done());
  }

  engine::World world_;
  kiln::test::LoopbackServer server_;
  std::string manifest_;
};

TEST_F(BundleManagerTest, ReadsTheManifestBundleOfThePlatformFolder) {
  BundleManifest manifest;
  // No bundle with these bytes is served. The manifest only records the hash and 12, the length of
  // this text.
  const BundleHash hash = BundleHash::Of("bundle bytes");
  manifest.Set("facepaintbundle", {hash, 12});
  Serve(kiln::test::Pack({{BundleManifest::kEntryName, manifest.ToJson()}}));
  BundleManager::SetSourceAssetBundleURL(server_.Url("/bundles/"));
  // The platform folder is appended to the source address. The manifest bundle is then requested
  // under that folder by the folder's own name, as /bundles/Android/Android.
  EXPECT_EQ(BundleManager::BaseDownloadingURL(), server_.Url("/bundles/Android/"));
  Initialize();
  ASSERT_TRUE(BundleManager::Manifest());
  EXPECT_EQ(BundleManager::GetAssetBundleHash("facepaintbundle"), hash);
  // A name the manifest does not list gives an invalid hash rather than an error.
  EXPECT_FALSE(BundleManager::GetAssetBundleHash("otherbundle").isValid());

  // Its object stays through a scene load, manifest and all.
  engine::GameObject* object = world_.Find(BundleManager::kObjectName);
  ASSERT_TRUE(object);
  // A scene of its own: the engine's tests know only the engine's component types.
  const auto scene = std::filesystem::temp_directory_path() /
                     ("kiln-bundle-scene-" + std::to_string(::getpid()) + ".json");
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // scene is loaded. The process id in its name keeps parallel runs apart.
  std::ofstream(scene) << R"({"objects": [{"name": "Other"}]})";
  world_.LoadSceneFile(scene);
  std::filesystem::remove(scene);
  world_.Step(1.0 / 60);
  // Comparing pointers shows that the same object survived, not that a new one was made under the
  // same name.
  EXPECT_EQ(world_.Find(BundleManager::kObjectName), object);
  EXPECT_EQ(BundleManager::GetAssetBundleHash("facepaintbundle"), hash);
}

TEST_F(BundleManagerTest, AnyFailureLeavesNoManifestAndSaysWhy) {
  Serve("");
  // Each row gives a source address, the bytes served and a piece of the expected log line. In the
  // row padded with spaces, 15 characters of JSON plus 1048576 spaces pass the size limit by 15
  // bytes.
  struct Case {
    std::string source;
    std::string manifest_bundle;
    std::string logged;
  } cases[] = {
      {server_.Url("/nothing/"), "", "cannot be fetched: HTTP/1.1 404"},
      {server_.Url("/bundles/"), "not a zip", "cannot be read: not a bundle"},
      {server_.Url("/bundles/"), kiln::test::Pack({{"other.txt", "x"}}), "holds no manifest.json"},
      {server_.Url("/bundles/"),
       kiln::test::Pack({{"manifest.json", "{\"bundles\": {\"a\": {\"hash\": \"12\"}}}"}}),
       "not 64 hex digits"},
      {"", "", "no source address is set"},
      // Nesting past the limit stops the parser there; a manifest.json past the size limit
      // is not unpacked, nor is a manifest bundle past it downloaded.
      {server_.Url("/bundles/"),
       kiln::test::Pack({{"manifest.json", std::string(1000, '[') + std::string(1000, ']')}}),
       "nested deeper than 16 levels"},
      {server_.Url("/bundles/"),
       kiln::test::Pack({{"manifest.json", "{\"bundles\": {}}" + std::string(1 << 20, ' ')}}),
       "manifest.json cannot be unpacked within 1048576 bytes"},
      {server_.Url("/bundles/"),
       kiln::test::Pack({{"manifest.png", std::string((1 << 20) + 1, 'x')}}), "cannot be fetched"},
  };
  for (const Case& c : cases) {
    manifest_ = c.manifest_bundle;
    // A new capture for each case keeps an earlier case's message from satisfying this one.
    engine::LogCapture log;
    BundleManager::SetSourceAssetBundleURL(c.source);
    // The manager is initialised again and again in one world, so a failed attempt must not block
    // the next.
    Initialize();
    EXPECT_FALSE(BundleManager::Manifest()) << c.logged;
    bool found = false;
    for (const auto& line : log.lines()) found = found || line.find(c.logged) != std::string::npos;
    EXPECT_TRUE(found) << c.logged;
  }
}

}  // namespace
