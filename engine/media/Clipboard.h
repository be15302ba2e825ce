#pragma once

#include <string>

namespace engine::media {

// The system clipboard through SDL. Without SDL's video the text is kept in the process,
// so the module behaves the same with nothing drawn.
class Clipboard {
 public:
  static void SetText(const std::string& text);
  static std::string GetText();
};

}  // namespace engine::media
