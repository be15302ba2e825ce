#pragma once

// The pictures the resource store serves, drawn here as PNG: team logos, helmets, the two
// advertisements and player head shots. Each is drawn once and kept. Thread-safe.

#include <map>
#include <mutex>
#include <string>

namespace kilnfeed {

class Artwork {
 public:
  std::string Logo(const std::string& tricode, const std::string& color);
  // The away helmet faces right and the home helmet left: with the away team on the left
  // of a screen, the two face each other.
  std::string Helmet(const std::string& tricode, const std::string& color, bool home);
  std::string SidelineAdvertisement();
  std::string TimeoutAdvertisement();
  std::string HeadShot(const std::string& player, int width, int height);

 private:
  template <typename Draw>
  std::string Cached(const std::string& key, Draw draw);

  std::mutex mutex_;
  std::map<std::string, std::string> cache_;
};

}  // namespace kilnfeed
