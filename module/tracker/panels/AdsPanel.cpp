#include "module/tracker/panels/AdsPanel.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/host_bridge/HostBridge.h"
#include "engine/ui/UiTweens.h"
#include "module/common/BuildSettings.h"
#include "module/tracker/feeds/GameController.h"

namespace kiln {

namespace {
constexpr int kSteps = 10;
constexpr float kFadeSeconds = 1.0f;
constexpr float kFirstTick = 0.1f;
constexpr float kTickPeriod = 1.0f;
constexpr const char* kAdPath = "1/871117";
}  // namespace

engine::ui::CanvasGroup* AdsPanel::PanelGroup() const {
  auto* group = gameObject()->GetComponent<engine::ui::CanvasGroup>();
  if (!group) engine::Log("AdsPanel: the panel object has no CanvasGroup");
  return group;
}

void AdsPanel::SetShowing(bool showing) const {
  if (GameController* controller = GameController::Instance()) {
    controller->isShowingAdvertisement = showing;
  }
}

std::string AdsPanel::AdLink() { return BuildSettings::Get("redirectServiceBaseUrl") + kAdPath; }

void AdsPanel::ShowAdvertisement() {
  // A second advertisement while one counts starts over: its old ticks stop here, and a
  // new tick timer comes with the new fade-in.
  CancelInvoke();
  count = kSteps;
  startTimer = true;
  if (fillImage) fillImage->SetFillAmount(1);
  SetShowing(true);
  if (TimerText) TimerText->text = std::to_string(count);
  engine::ui::CanvasGroup* group = PanelGroup();
  if (!group) return;
  group->interactable = true;
  group->blocksRaycasts = true;
  engine::Ref<AdsPanel> self(this);
  engine::ui::TweenAlpha(*group, 1, kFadeSeconds).OnComplete([self] {
    AdsPanel* panel = self.get();
    if (!panel) return;
    // Started whatever happened meanwhile; a close during the fade leaves ticks that do
    // nothing. Only one tick timer runs, however many fades ended.
    panel->CancelInvoke();
    panel->InvokeRepeating(
        [self] {
          if (AdsPanel* p = self.get()) p->StartTimer();
        },
        kFirstTick, kTickPeriod);
  });
}

void AdsPanel::StartTimer() {
  if (!startTimer) return;
  if (fillImage) fillImage->SetFillAmount(fillImage->fillAmount() - 1.0f / kSteps);
  count -= 1;
  if (count <= 0) CloseAd();
  if (TimerText) TimerText->text = std::to_string(count);
}

void AdsPanel::CloseAd() {
  startTimer = false;
  SetShowing(false);
  CancelInvoke();
  engine::ui::CanvasGroup* group = PanelGroup();
  if (!group) return;
  engine::ui::TweenAlpha(*group, 0, kFadeSeconds);
  // The fading panel no longer takes taps.
  group->interactable = false;
  group->blocksRaycasts = false;
}

void AdsPanel::OpenAd() {
  const std::string link = AdLink();
  engine::host::HostBridge* bridge = engine::host::Bridge();
  if (!bridge) {
    engine::Log("No host to open " + link);
    return;
  }
  try {
    bridge->OpenURL(link);
  } catch (const engine::host::BridgeError& e) {
    engine::Log("OpenAd: the host call failed: " + std::string(e.what()));
  }
}

}  // namespace kiln
