/*
 * Packs a folder into one bundle file and lists its hash and size in the platform folder's
 * manifest bundle. PackFolder judges the source files with the helpers for containment, kind and
 * picture size, then writes the bundle under a temporary name, measures and hashes that copy and
 * builds the new manifest in memory. Only then is the bundle renamed into place, and the manifest
 * is replaced last. Helpers report trouble through an error string, which PackFolder turns into a
 * PackResult whose ok stays false.
 */
#include "services/kiln-bundle/BundlePacker.h"

#include <fcntl.h>
#include <stb_image.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/bundles/AssetBundle.h"
#include "engine/bundles/AtomicFile.h"
#include "engine/bundles/BundleHash.h"
#include "engine/bundles/BundleLimits.h"
#include "engine/bundles/BundleManifest.h"
#include "engine/bundles/BundleWriter.h"
#include "engine/bundles/RegularFile.h"

namespace kilnbundle {
namespace fs = std::filesystem;
using engine::bundles::AssetBundle;
using engine::bundles::BundleLimits;
using engine::bundles::BundleManifest;

namespace {

PackResult Fail(std::string error) {
  PackResult r;
  r.error = std::move(error);
  return r;
}

// Compares whole path components, so /a/bc does not count as inside /a/b, as it would with a
// string prefix test. Nothing is resolved here: both paths must already be canonical, or a ".." or
// a link would mislead the comparison. The root itself counts as inside.
bool Inside(const fs::path& root, const fs::path& file) {
  const auto [root_end, file_it] =
      std::mismatch(root.begin(), root.end(), file.begin(), file.end());
  return root_end == root.end();
}

// Entries the loader keeps as they are, so they take their whole size in the bundle.
bool Stored(const std::string& name) {
  const std::string key = AssetBundle::Key(name);
  for (const char* ext : {".png", ".jpg", ".jpeg", ".zip", ".mp4", ".ogg"}) {
    if (key.ends_with(ext)) return true;
  }
  return false;
}

bool Picture(const std::string& name) {
  const std::string key = AssetBundle::Key(name);
  return key.ends_with(".png") || key.ends_with(".jpg") || key.ends_with(".jpeg");
}

// Empty when the loader would decode a picture of the size the file's header announces (or
// the header cannot be read, which leaves the judging to the loader); otherwise why not.
std::string PictureOverLimit(const fs::path& file, const std::string& relative) {
  std::string error;
  const int fd =
      engine::bundles::OpenRegularFile(file, BundleLimits::kMaxEntryBytes, nullptr, &error);
  if (fd < 0) return error;
  FILE* f = ::fdopen(fd, "rb");
  if (!f) {
    ::close(fd);
    return file.string() + " cannot be read: " + std::strerror(errno);
  }
  int width = 0, height = 0, channels = 0;
  // Reads only the picture's header; no pixels are decoded.
  const bool known = stbi_info_from_file(f, &width, &height, &channels) != 0;
  // fdopen took over the descriptor, so this closes it too. Only when fdopen fails does fd have to
  // be closed by hand.
  std::fclose(f);
  if (!known) return {};
  // Both sides are widened before the multiplication: 65536x65536 is 4294967296 pixels, which does
  // not fit in 32 bits and could otherwise slip under the limit.
  const auto pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
  if (pixels <= BundleLimits::kMaxPicturePixels) return {};
  return "\"" + relative + "\" is a picture of " + std::to_string(width) + "x" +
         std::to_string(height) + ", more than the " +
         std::to_string(BundleLimits::kMaxPicturePixels) +
         " pixels the loader decodes; make it smaller";
}

// The manifest the folder has so far; an empty one when there is none yet.
std::shared_ptr<BundleManifest> CurrentManifest(const fs::path& file, std::string* error) {
  std::error_code ec;
  // The link itself is looked at, not its target, so a dangling link is not mistaken for a missing
  // manifest. Only a name that does not exist starts an empty one; whatever else is there must be
  // readable.
  const fs::file_status status = fs::symlink_status(file, ec);
  if (status.type() == fs::file_type::not_found) return std::make_shared<BundleManifest>();
  std::string why;
  const std::optional<std::string> bytes =
      engine::bundles::ReadRegularFile(file, BundleLimits::kMaxManifestBytes, &why);
  if (!bytes) {
    *error = "cannot read the manifest bundle: " + why;
    return nullptr;
  }
  auto bundle = AssetBundle::FromBytes(*bytes, file.filename().string(), &why);
  auto manifest = bundle ? BundleManifest::FromBundle(*bundle, &why) : nullptr;
  // A manifest that cannot be parsed is an error, not a reason to start afresh: an empty one would
  // drop the entries of the other bundles. `why` holds the message of whichever of the two steps
  // failed.
  if (!manifest) {
    *error = "the manifest bundle " + file.string() + " is damaged (" + why +
             "); remove it to start a new one";
  }
  return manifest;
}

// A name in `folder` for a file being written, which the cache and the feed never take for
// a bundle.
fs::path TemporaryIn(const fs::path& folder, const std::string& name) {
  // The process id keeps concurrent processes apart and the counter keeps calls within one process
  // apart: process 4321 gets names ending in 4321-0, then 4321-1. The file lies in the target
  // folder because a rename cannot cross file systems.
  static std::atomic<unsigned> counter{0};
  return folder / (name + engine::bundles::kTemporaryMark + std::to_string(::getpid()) + "-" +
                   std::to_string(counter++));
}

// Flushes the finished file to the disk and renames it over `path`.
bool Publish(const fs::path& tmp, const fs::path& path, std::string* error) {
  // The flush comes before the rename; the other way round, a crash could leave the final name on
  // data that never reached the disk.
  const int fd = ::open(tmp.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || ::fsync(fd) != 0) {
    *error = "cannot flush " + tmp.string() + ": " + std::strerror(errno);
    if (fd >= 0) ::close(fd);
    return false;
  }
  ::close(fd);
  // The rename swaps an existing file in one step, so a reader opens either the old bundle or the
  // new one.
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    *error = "cannot replace " + path.string() + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

// Removes the temporary file on every way out that did not publish it.
struct Removed {
  // Empty once there is nothing left to remove; PackFolder clears it after publishing.
  fs::path path;
  ~Removed() {
    // Takes the error and drops it, since a destructor must not throw.
    std::error_code ec;
    if (!path.empty()) fs::remove(path, ec);
  }
};

}  // namespace

PackResult PackFolder(const fs::path& source, const fs::path& platform_dir,
                      const std::string& name) {
  // A slash would put the bundle into a subfolder instead of next to the manifest.
  if (!AssetBundle::IsSafeName(name) || name.find('/') != std::string::npos) {
    return Fail("the bundle name \"" + name + "\" is not a plain file name");
  }
  std::error_code ec;
  // Links in the source path are resolved up front, because Inside later compares this root with
  // the resolved place of each file.
  const fs::path root = fs::canonical(source, ec);
  if (ec) return Fail("no folder " + source.string() + ": " + ec.message());
  if (!fs::is_directory(root, ec)) return Fail("no folder " + source.string());
  // The output folder need not exist yet, which plain canonical would refuse. Resolving it also
  // gives "." its real folder name, which becomes the manifest's name.
  const fs::path out = fs::weakly_canonical(platform_dir, ec);
  if (ec) return Fail("no output folder " + platform_dir.string() + ": " + ec.message());
  const std::string platform = out.filename().string();
  // With equal names the bundle and the manifest would be the same file. The name is empty for the
  // file system's root, for example.
  if (platform.empty() || platform == name) {
    return Fail("the output folder " + platform_dir.string() +
                " must be a platform folder whose name differs from the bundle's");
  }

  std::vector<fs::path> files;
  for (auto it = fs::recursive_directory_iterator(root, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // Linked folders are not walked into; one that leads out is refused like a file would be.
    const fs::file_status status = it->symlink_status(ec);
    if (ec) break;
    // Folders are not collected themselves, so an empty one leaves no trace in the bundle.
    if (status.type() == fs::file_type::directory) continue;
    files.push_back(it->path());
  }
  // A failed step also ends the loop, so without this test a partial listing would be packed as if
  // it were complete.
  if (ec) return Fail("cannot list " + root.string() + ": " + ec.message());
  // Directory order is unspecified. Sorting gives the same order of entries, and the same first
  // error, on each run over the same files.
  std::sort(files.begin(), files.end());

  // Every file is judged before any is read: what the loader would refuse is not packed.
  engine::bundles::BundleWriter writer;
  std::uint64_t stored_bytes = 0;
  for (const fs::path& file : files) {
    const std::string relative = file.lexically_relative(root).generic_string();
    // Resolves links, so the checks below judge the file that will really be read, while
    // `relative` keeps the name it has in the folder. A dangling link fails here.
    const fs::path real = fs::canonical(file, ec);
    if (ec) {
      if (ec == std::errc::too_many_symbolic_link_levels) {
        return Fail("\"" + relative + "\" is a link that leads round in a loop; refused");
      }
      return Fail("\"" + relative + "\" cannot be followed: " + ec.message());
    }
    if (!Inside(root, real)) {
      return Fail("\"" + relative + "\" leads outside " + root.string() + "; refused");
    }
    const fs::file_status status = fs::status(real, ec);
    if (ec) return Fail("\"" + relative + "\" cannot be read: " + ec.message());
    if (status.type() == fs::file_type::directory) continue;  // a linked folder inside
    if (status.type() != fs::file_type::regular) {
      return Fail("\"" + relative + "\" is " + engine::bundles::KindOfFile(status.type()) +
                  ", not a file; refused");
    }
    const std::uintmax_t size = fs::file_size(real, ec);
    if (ec) return Fail("\"" + relative + "\" cannot be read: " + ec.message());
    if (size > BundleLimits::kMaxEntryBytes) {
      return Fail("\"" + relative + "\" is " + std::to_string(size) + " bytes, more than the " +
                  std::to_string(BundleLimits::kMaxEntryBytes) +
                  " bytes the loader unpacks of one asset");
    }
    // Comes after the tests of kind and size because it opens the file.
    if (Picture(relative)) {
      if (std::string why = PictureOverLimit(real, relative); !why.empty()) return Fail(why);
    }
    if (Stored(relative)) stored_bytes += size;
    std::string error;
    if (!writer.AddFile(relative, real, size, &error)) return Fail(error);
  }
  // Pictures and the like are kept as they are, so they alone can tell a bundle too large.
  if (stored_bytes > BundleLimits::kMaxBundleBytes) {
    return Fail("the pictures and other assets kept as they are take " +
                std::to_string(stored_bytes) + " bytes, more than the " +
                std::to_string(BundleLimits::kMaxBundleBytes) +
                " bytes the loader downloads of a bundle");
  }

  // The first step that touches the output folder; a refusal above leaves it as it was.
  fs::create_directories(out, ec);
  if (ec) return Fail("cannot make " + out.string() + ": " + ec.message());
  const fs::path manifest_file = out / platform;
  std::string error;
  // Read before the bundle is written, so a damaged manifest stops the run early.
  std::shared_ptr<BundleManifest> manifest = CurrentManifest(manifest_file, &error);
  if (!manifest) return Fail(error);

  // The guard exists before the write starts, so a file left half written by a failure is removed
  // as well.
  Removed bundle_file{TemporaryIn(out, name)};
  if (!writer.WriteFile(bundle_file.path, &error)) return Fail(error);
  const std::uintmax_t bytes = fs::file_size(bundle_file.path, ec);
  if (ec) return Fail("cannot read back " + bundle_file.path.string() + ": " + ec.message());
  // The earlier sum covered only the assets stored as they are; this measures the finished file
  // with everything in it.
  if (bytes > BundleLimits::kMaxBundleBytes) {
    return Fail("the bundle is " + std::to_string(bytes) + " bytes, more than the " +
                std::to_string(BundleLimits::kMaxBundleBytes) +
                " bytes the loader downloads of a bundle");
  }
  // Hashes the file on disk, the same bytes that are renamed into place below.
  const std::optional<engine::bundles::BundleHash> hash =
      engine::bundles::BundleHash::OfFile(bundle_file.path, &error);
  if (!hash) return Fail(error);

  PackResult result;
  result.hash = hash->ToString();
  result.assets = writer.size();
  result.bytes = bytes;
  // Changes only the copy in memory; the manifest on disk keeps its old entry until the last step.
  manifest->Set(name, {*hash, result.bytes});
  const std::string manifest_json = manifest->ToJson();
  if (manifest_json.size() > BundleLimits::kMaxManifestBytes) {
    return Fail("the manifest would be " + std::to_string(manifest_json.size()) +
                " bytes, more than the " + std::to_string(BundleLimits::kMaxManifestBytes) +
                " bytes the loader reads");
  }
  engine::bundles::BundleWriter manifest_writer;
  if (!manifest_writer.Add(BundleManifest::kEntryName, manifest_json, &error)) return Fail(error);
  // The new manifest is complete in memory before anything is published, so a failure to build it
  // leaves both old files in place.
  std::optional<std::string> manifest_bundle = manifest_writer.Write(&error);
  if (!manifest_bundle) return Fail(error);
  // The bundle first: a manifest never names a version that is not there.
  if (!Publish(bundle_file.path, out / name, &error)) return Fail(error);
  // The temporary name is gone after the rename, so the guard is disarmed.
  bundle_file.path.clear();
  if (!engine::bundles::WriteFileAtomically(manifest_file, *manifest_bundle, &error)) {
    return Fail(error);
  }
  result.ok = true;
  return result;
}

}  // namespace kilnbundle
