#pragma once

// What a bundle may hold, in one place: the loader refuses anything beyond these and
// kiln-bundle refuses to pack it, so a bundle that packs is a bundle that loads.

#include <cstddef>
#include <cstdint>

namespace engine::bundles {

struct BundleLimits {
  // A whole bundle, as downloaded and as stored in the cache.
  static constexpr std::uint64_t kMaxBundleBytes = 256ull << 20;
  // One asset unpacked from a bundle (a damaged or hostile bundle could announce any size).
  static constexpr std::uint64_t kMaxEntryBytes = 64ull << 20;
  // The manifest bundle as downloaded, and its manifest.json unpacked: a list of bundle
  // names with their hashes, some 100 bytes each.
  static constexpr std::uint64_t kMaxManifestBytes = 1ull << 20;
  // How deeply the manifest's JSON may nest; its own shape needs 3 levels.
  static constexpr int kMaxManifestDepth = 16;
  // One picture of a bundle: a picture whose header announces more is not decoded.
  static constexpr std::size_t kMaxPicturePixels = 2048u * 2048u;
  // The decoded pixels of every bundle picture alive at once (RGBA, 4 bytes a pixel). A
  // phone-sized team bundle keeps some 16 MB of them; a bundle of many large pictures stops
  // here instead of at the device's memory.
  static constexpr std::size_t kMaxKeptPictureBytes = 28u << 20;
};

}  // namespace engine::bundles
