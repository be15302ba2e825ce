#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"

namespace kiln {

// The launch scene's router: reads the scene id the host stored, at start and every frame,
// and opens the feature scene it names.
class SceneDispatcher : public engine::Component {
 public:
  // Scene id -> build index of the scene list (0 launch, 1 face-paint loader, 2 face-paint
  // scene, 3 game tracker).
  static constexpr int kFacePaintLoaderScene = 1;
  static constexpr int kGameTrackerScene = 3;

  engine::Ref<engine::ui::CanvasGroup> WarningPanel;
  engine::Ref<engine::ui::Text> errorText;
  engine::Ref<engine::GameObject> errorScreen;
  engine::Ref<engine::GameObject> BackButton;

  static constexpr const char* kLoadingText = "Loading...";
  static const char* const kPermissionText;

  void OnEnable() override;
  void Start() override;
  void Update() override;

  void dispatchSceneTo(int id);
  void OnPermissionError(bool setActive);
  void Back();
  void LoadScene(int sceneID);

  static void Declare(engine::Declaration<SceneDispatcher>& d) {
    d.Field("WarningPanel", &SceneDispatcher::WarningPanel)
        .Field("errorText", &SceneDispatcher::errorText)
        .Field("errorScreen", &SceneDispatcher::errorScreen)
        .Field("BackButton", &SceneDispatcher::BackButton);
    d.Operation("dispatchSceneTo", &SceneDispatcher::dispatchSceneTo)
        .Operation("OnPermissionError", &SceneDispatcher::OnPermissionError)
        .Operation("Back", &SceneDispatcher::Back)
        .Operation("LoadScene", &SceneDispatcher::LoadScene);
  }

 private:
  void DispatchCheck();
  void SetErrorText(const char* text);
};

}  // namespace kiln
