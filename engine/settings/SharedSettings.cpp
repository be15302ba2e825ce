/*
 * Keeps one lazily opened store in a function-local static, so choosing a path opens nothing yet.
 */
#include "engine/settings/SharedSettings.h"

#include <memory>

namespace engine {
namespace {
struct Shared {
  std::string path;
  std::unique_ptr<SettingsStore> store;
};
Shared& Get() {
  static Shared s;
  return s;
}
}  // namespace

SettingsStore& Settings() {
  Shared& s = Get();
  if (!s.store) {
    s.store =
        std::make_unique<SettingsStore>(s.path.empty() ? SettingsStore::DefaultPath() : s.path);
  }
  return *s.store;
}

void UseSettingsFile(const std::string& path) {
  Shared& s = Get();
  // References handed out by earlier Settings() calls dangle once the store is destroyed here.
  s.store.reset();
  s.path = path;
}

}  // namespace engine
