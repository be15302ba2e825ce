// Stands in for the team app while the module runs: the bridge and the capture folders.

#include "host/RunHost.h"

#include <filesystem>
#include <iostream>
#include <string>

#include "engine/audio/AudioClock.h"
#include "engine/core/Log.h"
#include "engine/host_bridge/HostBridge.h"
#include "engine/media/GallerySaver.h"
#include "engine/media/Microphone.h"
#include "engine/media/ShareSheet.h"
#include "engine/settings/SettingsStore.h"
#include "module/common/BuildSettings.h"

namespace kiln::host {

namespace {

// Where photos, videos and shared pictures go, and which microphone records.
void ConfigureCapture(const RunOptions& o, DesktopBridge& bridge) {
  std::string gallery = o.gallery_dir.empty() ? BuildSettings::Get("galleryFolder") : o.gallery_dir;
  engine::media::GallerySaver::SetFolder(gallery);
  std::string outbox = o.outbox_dir;
  if (outbox.empty()) {
    outbox = (std::filesystem::path(engine::SettingsStore::DefaultPath()).parent_path() / "outbox")
                 .string();
  }
  const std::string share_class = BuildSettings::Get("shareSheetClass");
  engine::media::ShareSheet::SetHostClass(share_class);
  bridge.SetShareSheet(share_class, outbox);
  engine::media::Microphone::SetDefaultDevice(o.microphone);
  // On the virtual clock the sound (mixer, synthetic microphones, recordings) follows it.
  engine::audio::AudioClock::FollowRun(o.headless && !o.realtime);
}

}  // namespace

RunHost::RunHost(const RunOptions& o) {
  if (!o.events_file.empty()) {
    events_.open(o.events_file, std::ios::trunc);
    if (!events_) {
      engine::Log("Cannot write the events file " + o.events_file);
      return;
    }
  }
  bridge_ = std::make_unique<DesktopBridge>(
      BuildSettings::Get("analyticsServiceClass"), BuildSettings::Get("dispatcherActivityClass"),
      BuildSettings::Get("quitActivityMethod"), [this](const nlohmann::json& j) {
        std::string line = j.dump();
        std::cout << line << std::endl;
        if (events_.is_open()) events_ << line << std::endl;
      });
  if (!o.no_host) engine::host::AttachBridge(bridge_.get());
  ConfigureCapture(o, *bridge_);
}

RunHost::~RunHost() {
  if (bridge_) engine::host::AttachBridge(nullptr);
}

}  // namespace kiln::host
