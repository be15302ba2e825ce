#pragma once

// What the service tells caches about each kind of answer, so an HTTP cache in front of
// it (an edge, a micro-cache on the same host) can answer a stadium of trackers while
// the service sees about the same requests however many there are:
//   game documents (drives, plays, box score) change with the replay: a shared cache may
//     hand one copy out for 2 s, a client asks again each time (a 304 while unchanged);
//   pictures (logos, helmets, head shots, advertisements) are drawn once per name: an
//     hour for everyone;
//   the other store files (team list, game id file, bundle folder, the link page) change
//     between games, not during one: a minute in a shared cache, a client asks each time;
//   the admin paths are never kept.

#include <string>

namespace kilnfeed {

struct CacheHeaders {
  // Seconds a shared cache may hand out a game document without asking.
  static constexpr int kDocumentSeconds = 2;
  static constexpr int kPictureSeconds = 3600;
  static constexpr int kStoreFileSeconds = 60;

  // The "Cache-Control" value of a 200 answer for `path` (without its leading slash) of
  // content type `type`.
  static std::string For(const std::string& path, const std::string& type);
  static const char* Admin() { return "no-store"; }
};

}  // namespace kilnfeed
