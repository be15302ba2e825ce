#pragma once

#include <string>

#include "engine/core/Picture.h"

namespace engine::media {

// The device's share sheet: the picture goes to the host app as PNG bytes, encoded within
// the call, with a subject, a message and a target app (empty: the user picks one). The
// host class that takes it is a build setting handed in at start-up. With no host there is
// no share sheet: the call logs and does nothing.
class ShareSheet {
 public:
  static void SetHostClass(const std::string& class_name);
  static const std::string& HostClass();
  // The host's method; arguments: PNG bytes, subject, message, target app.
  static constexpr const char* kMethod = "shareImage";

  // False when there is nothing to share or the host refused it (logged).
  static bool Share(const Picture& picture, const std::string& subject, const std::string& message,
                    const std::string& target_app);
};

}  // namespace engine::media
