/*
 * Collects named assets and packs them with libzip into a zip archive held in memory. Add checks
 * each name and takes over the bytes; Write sorts the entries, adds them to an archive over a
 * buffer source, closes it, which does the actual packing, and reads the buffer back. Sorting and
 * the fixed time keep the order of the Add calls and the clock out of the result.
 */
#include "engine/bundles/BundleWriter.h"

#include <zip.h>

#include <algorithm>
#include <cstdio>

#include "engine/bundles/AssetBundle.h"

namespace engine::bundles {
namespace {

// 2020-01-01 00:00 in the zip's DOS time, whatever the packing machine's clock says.
constexpr time_t kFixedTime = 1577836800;

// Formats that are already compressed gain little from deflate, so "face.png" is stored as it is
// while "face.json" is deflated.
bool Compressed(const std::string& name) {
  for (const char* ext : {".png", ".jpg", ".jpeg", ".zip", ".mp4", ".ogg"}) {
    if (name.ends_with(ext)) return true;
  }
  return false;
}

}  // namespace

bool BundleWriter::Add(const std::string& name, std::string bytes, std::string* error) {
  if (!AssetBundle::IsSafeName(name)) {
    if (error) *error = "\"" + name + "\" would leave the bundle";
    return false;
  }
  std::string key = AssetBundle::Key(name);
  // The set takes a copy of the key, which leaves the key itself free to be moved into the entry
  // below.
  if (!names_.insert(key).second) {
    if (error) *error = "\"" + name + "\" repeats a name already packed (letter case is ignored)";
    return false;
  }
  entries_.push_back({std::move(key), std::move(bytes)});
  return true;
}

std::optional<std::string> BundleWriter::Write(std::string* error) {
  std::sort(entries_.begin(), entries_.end(),
            [](const Entry& a, const Entry& b) { return a.name < b.name; });
  const auto fail = [&](const std::string& why) -> std::optional<std::string> {
    if (error) *error = why;
    return std::nullopt;
  };
  zip_error_t zerr;
  zip_error_init(&zerr);
  zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &zerr);
  if (!target) return fail(std::string("cannot pack: ") + zip_error_strerror(&zerr));
  zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, &zerr);
  if (!archive) {
    // libzip takes over the source only when the open succeeds, so here it is still ours to free.
    zip_source_free(target);
    std::string why = std::string("cannot pack: ") + zip_error_strerror(&zerr);
    zip_error_fini(&zerr);
    return fail(why);
  }
  zip_error_fini(&zerr);
  // Adds a second reference: closing or discarding the archive drops one, and each path from here
  // on frees the other.
  zip_source_keep(target);  // read back after the archive is closed
  for (const Entry& e : entries_) {
    // The final 0 leaves the bytes owned by the entry. libzip reads them only in zip_close, so
    // entries_ must not change before that.
    zip_source_t* data = zip_source_buffer(archive, e.bytes.data(), e.bytes.size(), 0);
    const zip_int64_t index =
        data ? zip_file_add(archive, e.name.c_str(), data, ZIP_FL_ENC_UTF_8) : -1;
    if (index < 0) {
      if (data) zip_source_free(data);
      // The message is copied before the discard, which frees the archive together with its error
      // text.
      std::string why = "cannot pack \"" + e.name + "\": " + zip_strerror(archive);
      zip_discard(archive);
      zip_source_free(target);
      return fail(why);
    }
    const auto i = static_cast<zip_uint64_t>(index);
    zip_file_set_mtime(archive, i, kFixedTime, 0);
    zip_set_file_compression(archive, i, Compressed(e.name) ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 9);
  }
  if (zip_close(archive) != 0) {
    std::string why = std::string("cannot pack: ") + zip_strerror(archive);
    // A failed close leaves the archive open, so it still has to be discarded.
    zip_discard(archive);
    zip_source_free(target);
    return fail(why);
  }
  std::string out;
  if (zip_source_open(target) == 0) {
    zip_source_seek(target, 0, SEEK_END);
    const zip_int64_t size = zip_source_tell(target);
    zip_source_seek(target, 0, SEEK_SET);
    out.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
    const zip_int64_t got = out.empty() ? 0 : zip_source_read(target, out.data(), out.size());
    zip_source_close(target);
    // A short read is turned into an empty result, which fails below; even an archive without
    // entries is never zero bytes long.
    if (got != static_cast<zip_int64_t>(out.size())) out.clear();
  }
  zip_source_free(target);
  if (out.empty()) return fail("cannot read the packed bundle back");
  return out;
}

}  // namespace engine::bundles
