#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine::bundles {

// A bundle's version: the SHA-256 of its bytes. The manifest lists one per bundle and the
// cache keys its copies by it, so a bundle whose bytes changed is a new version and a copy
// whose bytes do not match its hash is damaged.
class BundleHash {
 public:
  // The empty hash: no version (a bundle the manifest does not list).
  BundleHash() = default;

  static BundleHash Of(std::string_view bytes);
  // The hash of a file's bytes, read a piece at a time; nothing with `error` set when it
  // cannot be read.
  static std::optional<BundleHash> OfFile(const std::filesystem::path& path, std::string* error);
  // 64 hexadecimal digits, either case; nothing for anything else.
  static std::optional<BundleHash> Parse(std::string_view text);

  // 64 lower-case hexadecimal digits.
  std::string ToString() const;
  bool isValid() const { return valid_; }

  bool operator==(const BundleHash&) const = default;

 private:
  std::array<std::uint8_t, 32> bytes_{};
  bool valid_ = false;
};

}  // namespace engine::bundles
