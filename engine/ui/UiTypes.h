#pragma once

namespace engine::ui {
// Makes the UI component types known to layouts by their class names.
void RegisterUiTypes();
}  // namespace engine::ui
