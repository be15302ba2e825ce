#pragma once

#include <cstddef>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/bundles/BundleLimits.h"
#include "engine/core/Picture.h"
#include "engine/render/Mesh.h"
#include "engine/ui/Sprite.h"

struct zip;

namespace engine::bundles {

// A loaded bundle: a zip of assets addressed by their paths inside it. Names are kept in
// lower case and look-ups ignore letter case, so "assets/Images/ui/a.png" and
// "assets/images/ui/a.png" are the same asset. Entries whose names would leave the bundle
// (absolute, "..", back-slashes) are refused when it opens: they are logged and can never
// be listed or loaded. Reads may come from any thread.
//
// Pictures are decoded when first asked for and shared while anything holds them: asking
// again for a picture still in use returns the same one. The pictures of every bundle that
// are alive at once stay within BundleLimits::kMaxKeptPictureBytes; past that a picture is
// refused with a log line, as a picture that cannot be decoded is.
class AssetBundle : public std::enable_shared_from_this<AssetBundle> {
 public:
  // Opens zip bytes; the bundle keeps them. Null with `error` set when they are not a zip.
  static std::shared_ptr<AssetBundle> FromBytes(std::string bytes, std::string name,
                                                std::string* error);
  ~AssetBundle();
  AssetBundle(const AssetBundle&) = delete;
  AssetBundle& operator=(const AssetBundle&) = delete;

  const std::string& name() const { return name_; }
  std::size_t sizeBytes() const { return bytes_.size(); }
  // The zip as it was opened.
  std::string_view bytes() const { return bytes_; }

  // Every asset's full path in lower case, in the bundle's own order.
  const std::vector<std::string>& GetAllAssetNames() const { return names_; }
  bool Contains(std::string_view path) const;

  // The asset's bytes; nothing when the bundle does not hold it, it cannot be unpacked or it
  // announces more than `max_bytes`.
  std::optional<std::string> LoadBytes(
      std::string_view path, std::uint64_t max_bytes = BundleLimits::kMaxEntryBytes) const;
  // The asset as UTF-8 text (a leading byte-order mark dropped).
  std::optional<std::string> LoadText(std::string_view path,
                                      std::uint64_t max_bytes = BundleLimits::kMaxEntryBytes) const;
  // A PNG or JPEG asset as a picture named after its file ("mask1" for
  // ".../mask1.png"); null when missing, not a picture, or over the limits. A picture
  // refused once is refused again at once, without unpacking it anew.
  PictureRef LoadTexture(std::string_view path) const;
  // The same picture as a sprite of that name; an empty sprite when missing.
  ui::Sprite LoadSprite(std::string_view path) const;
  // An OBJ model; null when missing or not a model.
  render::MeshRef LoadMesh(std::string_view path) const;

  // Unpacks and decodes these pictures on a worker thread; the next LoadTexture or
  // LoadSprite call for each takes it over at once instead of decoding on the caller's
  // thread. A large picture costs a frame or more to decode, so what is about to be shown
  // is preloaded. Ready when the future is.
  std::shared_future<void> PreloadTextures(std::vector<std::string> paths);
  // Lets go of preloaded pictures nobody took, so they no longer count against the limit.
  void DropPreloaded();

  // The bytes of decoded bundle pictures alive now, all bundles together.
  static std::size_t KeptPictureBytes();

  // "assets/images/ui/mask_button.png" -> "mask_button".
  static std::string FileStem(std::string_view path);
  // Lower case, as names are kept.
  static std::string Key(std::string_view path);
  // False for names that would leave the bundle's own tree: empty, absolute, with a drive
  // letter, a back-slash, a NUL, or an empty, "." or ".." step.
  static bool IsSafeName(std::string_view name);

 private:
  AssetBundle() = default;

  std::string name_;
  std::string bytes_;
  zip* archive_ = nullptr;
  std::vector<std::string> names_;
  std::map<std::string, std::uint64_t, std::less<>> index_;  // lower-case name -> entry
  mutable std::mutex mutex_;  // the archive's reads are not thread-safe
  mutable std::mutex pictures_mutex_;
  // Lower-case name -> picture: decoded ahead and not yet taken; handed out and maybe still
  // alive; refused.
  mutable std::map<std::string, PictureRef, std::less<>> preloaded_;
  mutable std::map<std::string, std::weak_ptr<Picture>, std::less<>> shared_;
  mutable std::set<std::string, std::less<>> refused_;

  PictureRef DecodeTexture(const std::string& key) const;
};

using AssetBundleRef = std::shared_ptr<AssetBundle>;

}  // namespace engine::bundles
