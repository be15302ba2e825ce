/*
 * Packs a folder into one bundle file and enters its hash and size in the manifest bundle beside
 * it. PackFolder checks the names, lists and reads the sources, and builds the bundle in memory
 * before it touches the output folder. It then loads the present manifest through CurrentManifest,
 * changes one entry and writes both files. Helpers report errors through a string, which Fail
 * turns into a result whose ok is false.
 */
#include "services/kiln-bundle/BundlePacker.h"

#include <algorithm>

#include "engine/bundles/AssetBundle.h"
#include "engine/bundles/AtomicFile.h"
#include "engine/bundles/BundleHash.h"
#include "engine/bundles/BundleManifest.h"
#include "engine/bundles/BundleWriter.h"

namespace kilnbundle {
namespace fs = std::filesystem;
using engine::bundles::AssetBundle;
using engine::bundles::BundleManifest;

namespace {

PackResult Fail(std::string error) {
  PackResult r;
  r.error = std::move(error);
  return r;
}

// Compares whole path components, so with root /a/b the file /a/bc/x is outside, although its text
// starts with the same characters. Both paths must be canonical, or ".." and links would defeat
// the comparison.
bool Inside(const fs::path& root, const fs::path& file) {
  const auto [root_end, file_it] =
      std::mismatch(root.begin(), root.end(), file.begin(), file.end());
  return root_end == root.end();
}

// The manifest the folder has so far; an empty one when there is none yet.
std::shared_ptr<BundleManifest> CurrentManifest(const fs::path& file, std::string* error) {
  std::error_code ec;
  if (!fs::exists(file, ec)) return std::make_shared<BundleManifest>();
  const std::optional<std::string> bytes = engine::bundles::ReadWholeFile(file);
  if (!bytes) {
    *error = "cannot read the manifest bundle " + file.string();
    return nullptr;
  }
  std::string why;
  // Opening the bundle and reading the manifest from it share one error text. Either failure ends
  // as a null manifest instead of an empty one, which would drop the entries of the other bundles.
  auto bundle = AssetBundle::FromBytes(*bytes, file.filename().string(), &why);
  auto manifest = bundle ? BundleManifest::FromBundle(*bundle, &why) : nullptr;
  if (!manifest) {
    *error = "the manifest bundle " + file.string() + " is damaged (" + why +
             "); remove it to start a new one";
  }
  return manifest;
}

}  // namespace

PackResult PackFolder(const fs::path& source, const fs::path& platform_dir,
                      const std::string& name) {
  if (!AssetBundle::IsSafeName(name) || name.find('/') != std::string::npos) {
    return Fail("the bundle name \"" + name + "\" is not a plain file name");
  }
  std::error_code ec;
  const fs::path root = fs::canonical(source, ec);
  if (ec || !fs::is_directory(root)) return Fail("no folder " + source.string());
  // The output folder need not exist yet, which is why this is the weak form; the source above
  // must exist.
  const fs::path out = fs::weakly_canonical(platform_dir, ec);
  const std::string platform = out.filename().string();
  // The manifest is stored under the folder's own name. A bundle named "Android" in a folder
  // "Android" would therefore share one path with the manifest.
  if (platform.empty() || platform == name) {
    return Fail("the output folder " + platform_dir.string() +
                " must be a platform folder whose name differs from the bundle's");
  }

  engine::bundles::BundleWriter writer;
  std::vector<fs::path> files;
  for (auto it = fs::recursive_directory_iterator(root, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // Linked folders are not walked into; one that leads out is refused like a file would be.
    if (it->is_directory() && !it->is_symlink()) continue;
    files.push_back(it->path());
  }
  // An error during the walk also ends the loop, so without this check a partial listing would be
  // packed as if it were complete.
  if (ec) return Fail("cannot list " + root.string() + ": " + ec.message());
  for (const fs::path& file : files) {
    // Taken from the path as listed, not the resolved one, so a linked file is keyed by the place
    // of its link.
    const std::string relative = file.lexically_relative(root).generic_string();
    const fs::path real = fs::canonical(file, ec);
    if (ec || !Inside(root, real)) {
      return Fail("\"" + relative + "\" leads outside " + root.string() + "; refused");
    }
    // Skips a link to a folder inside the root, among others; the files in that folder are found
    // by the walk itself.
    if (!fs::is_regular_file(real)) continue;
    std::optional<std::string> bytes = engine::bundles::ReadWholeFile(real);
    if (!bytes) return Fail("cannot read " + file.string());
    std::string error;
    if (!writer.Add(relative, std::move(*bytes), &error)) return Fail(error);
  }
  std::string error;
  std::optional<std::string> bundle = writer.Write(&error);
  if (!bundle) return Fail(error);

  fs::create_directories(out, ec);
  if (ec) return Fail("cannot make " + out.string() + ": " + ec.message());
  const fs::path manifest_file = out / platform;
  std::shared_ptr<BundleManifest> manifest = CurrentManifest(manifest_file, &error);
  if (!manifest) return Fail(error);

  PackResult result;
  // Hash and size are taken from the finished bundle bytes, the same bytes that are written below.
  const auto hash = engine::bundles::BundleHash::Of(*bundle);
  result.hash = hash.ToString();
  result.assets = writer.size();
  result.bytes = bundle->size();
  manifest->Set(name, {hash, result.bytes});
  engine::bundles::BundleWriter manifest_writer;
  if (!manifest_writer.Add(BundleManifest::kEntryName, manifest->ToJson(), &error)) {
    return Fail(error);
  }
  std::optional<std::string> manifest_bundle = manifest_writer.Write(&error);
  if (!manifest_bundle) return Fail(error);
  // The bundle first: a manifest never names a version that is not there.
  if (!engine::bundles::WriteFileAtomically(out / name, *bundle, &error) ||
      !engine::bundles::WriteFileAtomically(manifest_file, *manifest_bundle, &error)) {
    return Fail(error);
  }
  result.ok = true;
  return result;
}

}  // namespace kilnbundle
