/*
 * Registers UI component types with the TypeRegistry, each under a string that matches its class
 * name.
 */
#include "engine/ui/UiTypes.h"

#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/HorizontalLayoutGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/SnappingCarousel.h"
#include "engine/ui/Text.h"

namespace engine::ui {

// Has to run before a layout naming one of these types is loaded, since the string given here is
// the name it is known by.
void RegisterUiTypes() {
  TypeRegistry::Register<RectTransform>("RectTransform");
  TypeRegistry::Register<Canvas>("Canvas");
  TypeRegistry::Register<CanvasGroup>("CanvasGroup");
  TypeRegistry::Register<Text>("Text");
  TypeRegistry::Register<Image>("Image");
  TypeRegistry::Register<RawImage>("RawImage");
  TypeRegistry::Register<Button>("Button");
  TypeRegistry::Register<SnappingCarousel>("SnappingCarousel");
  TypeRegistry::Register<HorizontalLayoutGroup>("HorizontalLayoutGroup");
}

}  // namespace engine::ui
