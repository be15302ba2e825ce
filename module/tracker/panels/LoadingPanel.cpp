/*
 * Switches a full-screen canvas group on at once or fades it out, and can replace its picture from
 * an address. Showing and hiding share one fade handle.
 */
#include "module/tracker/panels/LoadingPanel.h"

#include "engine/core/Log.h"
#include "engine/net/Request.h"
#include "engine/ui/UiTweens.h"

namespace kiln {

namespace {
constexpr float kHideSeconds = 0.3f;
}  // namespace

void LoadingPanel::ShowScreen() {
  engine::ui::CanvasGroup* group = canvasGroup.get();
  if (!group) {
    engine::Log("LoadingPanel: no canvasGroup to show");
    return;
  }
  // A fade-out still running would hide the screen again.
  fade_.Kill();
  group->interactable = true;
  group->blocksRaycasts = true;
  group->alpha = 1;
}

void LoadingPanel::HideScreen() {
  engine::ui::CanvasGroup* group = canvasGroup.get();
  if (!group) {
    engine::Log("LoadingPanel: no canvasGroup to hide");
    return;
  }
  // Input is released before the 0.3 second fade, so the vanishing screen does not hold up taps.
  group->interactable = false;
  group->blocksRaycasts = false;
  fade_ = engine::ui::TweenAlpha(*group, 0, kHideSeconds);
}

void LoadingPanel::DownloadScreen(const std::string& url) { StartTask(LoadImageFromURL(url)); }

// The address is taken by value because the task outlives the caller's string across the wait.
engine::Task LoadingPanel::LoadImageFromURL(std::string url) {
  engine::net::Request request = engine::net::GetPicture(url);
  co_await request;
  if (request.TransportFailed()) {
    engine::Log(request.Error());
    co_return;
  }
  if (request.Picture() && Image) Image->SetTexture(request.Picture());
}

}  // namespace kiln
