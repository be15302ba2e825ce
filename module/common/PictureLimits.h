#pragma once

// The most pixels each kind of downloaded picture may have. A picture announcing more is
// refused from its header, before it is decoded: a small file can unpack into far more
// memory than the tracker has to spare. Each limit leaves room well beyond the pictures the
// stores serve (logos and helmets of 256x256, head shots of 400x400, a sideline board of
// 1024x128 and a time-out picture of 800x450).

#include <cstddef>

namespace kiln::PictureLimits {

inline constexpr std::size_t kLogo = 1024u * 1024u;
inline constexpr std::size_t kHelmet = 1024u * 1024u;
inline constexpr std::size_t kHeadShot = 1024u * 1024u;
inline constexpr std::size_t kAdvertisement = 2048u * 1024u;

}  // namespace kiln::PictureLimits
