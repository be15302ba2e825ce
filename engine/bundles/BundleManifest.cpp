/*
 * Turns manifest JSON into a map from bundle name to hash and size, and back again. FromBundle
 * unpacks the one text entry under a size limit and passes it to Parse, which checks size, depth,
 * shape and hashes. One bad hash refuses the whole manifest, so callers do not get part of a list.
 * The map is ordered by name, which also fixes the order in which names are listed.
 */
#include "engine/bundles/BundleManifest.h"

#include <nlohmann/json.hpp>

#include "engine/bundles/BundleLimits.h"

namespace engine::bundles {
namespace {

// Thrown from inside the parser, which then stops where it is.
struct TooDeep {};

}  // namespace

std::shared_ptr<BundleManifest> BundleManifest::FromBundle(const AssetBundle& bundle,
                                                           std::string* error) {
  if (!bundle.Contains(kEntryName)) {
    if (error) *error = "bundle " + bundle.name() + " holds no " + kEntryName;
    return nullptr;
  }
  const std::optional<std::string> text =
      bundle.LoadText(kEntryName, BundleLimits::kMaxManifestBytes);
  if (!text) {
    if (error) {
      *error = "bundle " + bundle.name() + ": " + kEntryName + " cannot be unpacked within " +
               std::to_string(BundleLimits::kMaxManifestBytes) + " bytes";
    }
    return nullptr;
  }
  return Parse(*text, error);
}

std::shared_ptr<BundleManifest> BundleManifest::Parse(std::string_view json, std::string* error) {
  const auto fail = [&](const std::string& why) -> std::shared_ptr<BundleManifest> {
    if (error) *error = "manifest: " + why;
    return nullptr;
  };
  // Repeated here because Parse can also be called directly, with text that never went through
  // FromBundle's limit.
  if (json.size() > BundleLimits::kMaxManifestBytes) {
    return fail("larger than " + std::to_string(BundleLimits::kMaxManifestBytes) + " bytes");
  }
  // The depth is checked as the parser goes, so a document of nothing but brackets stops at
  // the limit instead of being built whole first.
  const nlohmann::json::parser_callback_t depth_check = [](int depth, nlohmann::json::parse_event_t,
                                                           nlohmann::json&) {
    // The limit itself still passes: with a limit of 16, depth 16 is accepted and 17 throws.
    if (depth > BundleLimits::kMaxManifestDepth) throw TooDeep{};
    return true;
  };
  nlohmann::json j;
  try {
    // The false turns the parser's own exceptions off. Malformed text then comes back as a
    // discarded value, tested below, and TooDeep is the one exception this block has to catch.
    j = nlohmann::json::parse(json, depth_check, false);
  } catch (const TooDeep&) {
    return fail("nested deeper than " + std::to_string(BundleLimits::kMaxManifestDepth) +
                " levels");
  }
  if (j.is_discarded() || !j.is_object()) return fail("not a JSON object");
  const auto bundles = j.find("bundles");
  if (bundles == j.end() || !bundles->is_object()) return fail("no \"bundles\" object");
  auto manifest = std::make_shared<BundleManifest>();
  for (const auto& [name, value] : bundles->items()) {
    if (!value.is_object() || !value.contains("hash") || !value["hash"].is_string()) {
      return fail("bundle \"" + name + "\" has no hash");
    }
    std::optional<BundleHash> hash = BundleHash::Parse(value["hash"].get<std::string>());
    if (!hash) return fail("bundle \"" + name + "\" has a hash that is not 64 hex digits");
    // Only the hash is required. A size that is missing, negative or not an integer is no error
    // and stays 0, so 0 can also mean that no usable size was given.
    Item item{*hash, 0};
    if (value.contains("size") && value["size"].is_number_unsigned()) {
      item.size = value["size"].get<std::uint64_t>();
    }
    manifest->items_[name] = item;
  }
  return manifest;
}

std::string BundleManifest::ToJson() const {
  nlohmann::json bundles = nlohmann::json::object();
  for (const auto& [name, item] : items_) {
    // An item with the empty hash would be written as "", which Parse refuses, so each item needs
    // a valid hash for the text to be read back.
    bundles[name] = {{"hash", item.hash.ToString()}, {"size", item.size}};
  }
  return nlohmann::json{{"bundles", bundles}}.dump(2) + "\n";
}

std::vector<std::string> BundleManifest::GetAllAssetBundles() const {
  std::vector<std::string> names;
  for (const auto& [name, item] : items_) names.push_back(name);
  return names;
}

BundleHash BundleManifest::GetAssetBundleHash(const std::string& name) const {
  const Item* item = Find(name);
  return item ? item->hash : BundleHash();
}

// The pointer leads into the map and is good only while this manifest lives. Adding other names
// does not move it, but Set on the same name changes what it shows.
const BundleManifest::Item* BundleManifest::Find(const std::string& name) const {
  const auto it = items_.find(name);
  return it == items_.end() ? nullptr : &it->second;
}

void BundleManifest::Set(const std::string& name, Item item) { items_[name] = item; }

}  // namespace engine::bundles
