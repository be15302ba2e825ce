/*
 * Opens a zip held in memory, indexes its entries by lower-case name in FromBytes, and unpacks
 * them on demand as bytes, text, pictures, sprites or models. Entry contents are read in LoadBytes
 * alone, under mutex_, because the zip handle is shared. Pictures take a longer path: LoadTexture
 * searches the preloaded, living and refused ones under pictures_mutex_, then DecodeTexture
 * measures, reserves memory and decodes with that lock released. The reservation goes into one
 * process-wide counter and is given back by the returned picture's deleter.
 */
#include "engine/bundles/AssetBundle.h"

#include <zip.h>

#include <atomic>
#include <cctype>

#include "engine/core/Log.h"
#include "engine/core/PendingWork.h"
#include "engine/net/PictureDecoder.h"
#include "engine/render/ObjLoader.h"

namespace engine::bundles {
namespace {

// Bytes of the decoded bundle pictures alive now, across every bundle.
std::atomic<std::size_t> kept_picture_bytes{0};

// Adds the bytes only if the sum stays within the limit. A failed exchange reloads `now`, so the
// limit is tested again on the fresh count: with a limit of 100 and 60 in use, two threads asking
// for 30 cannot both pass, as the second sees 90 and is refused.
bool ReserveKept(std::size_t bytes) {
  std::size_t now = kept_picture_bytes.load();
  do {
    if (now + bytes > BundleLimits::kMaxKeptPictureBytes) return false;
  } while (!kept_picture_bytes.compare_exchange_weak(now, now + bytes));
  return true;
}

// The picture, counted against the limit for as long as anyone holds it.
PictureRef Kept(PictureRef picture, std::size_t bytes) {
  Picture* raw = picture.get();
  // The new pointer's deleter holds the original reference. The bytes are subtracted after that
  // reference is let go, so the count does not drop while the picture is still being freed.
  return PictureRef(raw, [held = std::move(picture), bytes](Picture*) mutable {
    held.reset();
    kept_picture_bytes -= bytes;
  });
}

std::string Megabytes(std::size_t bytes) {
  // Adding half of 2^20 before the shift rounds to the nearest: 1,572,864 bytes gives "2 MB",
  // 1,500,000 gives "1 MB".
  return std::to_string((bytes + (1u << 19)) >> 20) + " MB";
}

}  // namespace

std::size_t AssetBundle::KeptPictureBytes() { return kept_picture_bytes.load(); }

std::string AssetBundle::Key(std::string_view path) {
  std::string key(path);
  for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return key;
}

std::string AssetBundle::FileStem(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = file.rfind('.');
  // Only the last extension is cut, and a leading dot is not taken for one: "a.tar.gz" gives
  // "a.tar", ".mask" stays ".mask".
  return std::string(dot == std::string_view::npos || dot == 0 ? file : file.substr(0, dot));
}

bool AssetBundle::IsSafeName(std::string_view name) {
  if (name.empty() || name.front() == '/') return false;
  if (name.find('\\') != std::string_view::npos || name.find('\0') != std::string_view::npos) {
    return false;
  }
  if (name.size() >= 2 && name[1] == ':') return false;  // "C:..." on a system that has drives
  std::size_t start = 0;
  // With `<=` the loop also sees the empty step after a trailing slash: for "a/" the second round
  // starts at 2, the size, and refuses the name.
  while (start <= name.size()) {
    const std::size_t end = std::min(name.find('/', start), name.size());
    const std::string_view step = name.substr(start, end - start);
    if (step.empty() || step == "." || step == "..") return false;
    start = end + 1;
  }
  return true;
}

std::shared_ptr<AssetBundle> AssetBundle::FromBytes(std::string bytes, std::string name,
                                                    std::string* error) {
  std::shared_ptr<AssetBundle> bundle(new AssetBundle());
  bundle->name_ = std::move(name);
  // Moved to its final place before the zip source is made: the source reads this buffer without
  // copying it, so bytes_ must stay unchanged while archive_ is open.
  bundle->bytes_ = std::move(bytes);
  zip_error_t zerr;
  zip_error_init(&zerr);
  zip_source_t* source =
      zip_source_buffer_create(bundle->bytes_.data(), bundle->bytes_.size(), 0, &zerr);
  if (source) {
    bundle->archive_ = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &zerr);
    // A successful open takes the source over; after a failed one it still belongs to the caller.
    if (!bundle->archive_) zip_source_free(source);
  }
  if (!bundle->archive_) {
    if (error) *error = std::string("not a bundle: ") + zip_error_strerror(&zerr);
    zip_error_fini(&zerr);
    return nullptr;
  }
  zip_error_fini(&zerr);

  const zip_int64_t count = zip_get_num_entries(bundle->archive_, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* raw = zip_get_name(bundle->archive_, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    if (!raw) continue;
    std::string entry(raw);
    if (!entry.empty() && entry.back() == '/') continue;  // a folder entry holds no asset
    if (!IsSafeName(entry)) {
      Log("Bundle " + bundle->name_ + ": entry \"" + entry +
          "\" would leave the bundle; it is refused");
      continue;
    }
    std::string key = Key(entry);
    if (bundle->index_.count(key)) {
      Log("Bundle " + bundle->name_ + ": entry \"" + entry +
          "\" repeats another name in a different case; the first is kept");
      continue;
    }
    bundle->index_.emplace(key, static_cast<std::uint64_t>(i));
    bundle->names_.push_back(std::move(key));
  }
  return bundle;
}

AssetBundle::~AssetBundle() {
  // Closes without writing anything back. The destructor's body runs before the members are
  // destroyed, so bytes_ outlives the archive that reads from it.
  if (archive_) zip_discard(archive_);
}

bool AssetBundle::Contains(std::string_view path) const { return index_.count(Key(path)) > 0; }

std::optional<std::string> AssetBundle::LoadBytes(std::string_view path,
                                                  std::uint64_t max_bytes) const {
  const auto it = index_.find(Key(path));
  if (it == index_.end()) return std::nullopt;
  std::lock_guard<std::mutex> lock(mutex_);
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(archive_, it->second, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
    Log("Bundle " + name_ + ": cannot read \"" + it->first + "\"");
    return std::nullopt;
  }
  // Tested before the buffer is allocated, so an oversized entry costs neither memory nor
  // unpacking.
  if (st.size > max_bytes) {
    Log("Bundle " + name_ + ": \"" + it->first + "\" announces " + std::to_string(st.size) +
        " bytes, over the limit; not unpacked");
    return std::nullopt;
  }
  zip_file_t* file = zip_fopen_index(archive_, it->second, 0);
  if (!file) {
    Log("Bundle " + name_ + ": cannot open \"" + it->first + "\": " + zip_strerror(archive_));
    return std::nullopt;
  }
  std::string out(static_cast<std::size_t>(st.size), '\0');
  std::size_t got = 0;
  while (got < out.size()) {
    const zip_int64_t n = zip_fread(file, out.data() + got, out.size() - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  // The checksum is compared when the reader reaches the entry's end, which reading exactly
  // the announced size does not: one more read must find that end (and no byte more).
  char past_end = 0;
  const bool ended = got == out.size() && zip_fread(file, &past_end, 1) == 0;
  // A statement of its own, so the entry is closed even when the reads above fell short.
  const bool closed = zip_fclose(file) == 0;
  if (!ended || !closed) {
    Log("Bundle " + name_ + ": \"" + it->first + "\" is damaged");
    return std::nullopt;
  }
  return out;
}

std::optional<std::string> AssetBundle::LoadText(std::string_view path,
                                                 std::uint64_t max_bytes) const {
  std::optional<std::string> text = LoadBytes(path, max_bytes);
  if (text && text->starts_with("\xEF\xBB\xBF")) text->erase(0, 3);
  return text;
}

PictureRef AssetBundle::LoadTexture(std::string_view path) const {
  const std::string key = Key(path);
  {
    // Held for the look-ups only: decoding below does not block other callers, and this
    // non-recursive mutex has to be free before it is taken again.
    std::lock_guard<std::mutex> lock(pictures_mutex_);
    if (auto it = preloaded_.find(key); it != preloaded_.end()) {
      // Moved out, so the caller's reference now keeps the picture alive; later calls can still
      // find it through the weak entry in shared_.
      PictureRef picture = std::move(it->second);
      preloaded_.erase(it);
      return picture;
    }
    if (auto it = shared_.find(key); it != shared_.end()) {
      if (PictureRef picture = it->second.lock()) return picture;
    }
    if (refused_.count(key)) return nullptr;
  }
  PictureRef picture = DecodeTexture(key);
  std::lock_guard<std::mutex> lock(pictures_mutex_);
  if (picture) {
    shared_[key] = picture;
  } else if (Contains(key)) {
    refused_.insert(key);
  }
  return picture;
}

std::shared_future<void> AssetBundle::PreloadTextures(std::vector<std::string> paths) {
  // Keeps the bundle alive until the worker ends. The future comes from std::async, so letting go
  // of its last copy waits for the worker.
  std::shared_ptr<AssetBundle> self = shared_from_this();
  return std::async(std::launch::async, PendingWork::Counted([self, paths = std::move(paths)] {
                      for (const std::string& path : paths) {
                        PictureRef picture = self->LoadTexture(path);
                        if (!picture) continue;
                        std::lock_guard<std::mutex> lock(self->pictures_mutex_);
                        self->preloaded_[Key(path)] = std::move(picture);
                      }
                    }))
      .share();
}

void AssetBundle::DropPreloaded() {
  // Declared before the lock and so destroyed after it: the pictures are freed once the mutex is
  // released.
  std::map<std::string, PictureRef, std::less<>> dropped;
  std::lock_guard<std::mutex> lock(pictures_mutex_);
  dropped.swap(preloaded_);
}

PictureRef AssetBundle::DecodeTexture(const std::string& key) const {
  const std::optional<std::string> bytes = LoadBytes(key);
  if (!bytes) return nullptr;
  const auto refuse = [&](const std::string& why) -> PictureRef {
    Log("Bundle " + name_ + ": \"" + key + "\" is not a picture (" + why + ")");
    return nullptr;
  };
  // The size comes from the header, so a picture over the limits costs no decoding.
  int width = 0, height = 0;
  if (!net::PictureSize(*bytes, &width, &height) || width <= 0 || height <= 0) {
    std::string error;
    // Run for its error text only; the picture it returns is dropped.
    net::DecodePicture(*bytes, BundleLimits::kMaxPicturePixels, &error);
    return refuse(error.empty() ? "no picture header" : error);
  }
  const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  if (pixels > BundleLimits::kMaxPicturePixels) {
    return refuse(std::to_string(width) + "x" + std::to_string(height) + " is more than " +
                  std::to_string(BundleLimits::kMaxPicturePixels) + " pixels");
  }
  // Four bytes per pixel: 1024x512 is 524,288 pixels and reserves 2,097,152 bytes.
  const std::size_t need = pixels * 4;
  if (!ReserveKept(need)) {
    Log("Bundle " + name_ + ": \"" + key + "\" (" + std::to_string(width) + "x" +
        std::to_string(height) + ") is not decoded: the bundle pictures in use already take " +
        Megabytes(KeptPictureBytes()) + " of the " + Megabytes(BundleLimits::kMaxKeptPictureBytes) +
        " they may have");
    return nullptr;
  }
  std::string error;
  PictureRef picture = net::DecodePicture(*bytes, BundleLimits::kMaxPicturePixels, &error);
  if (!picture) {
    // Kept has not taken the reservation over yet, so it is returned by hand.
    kept_picture_bytes -= need;
    return refuse(error);
  }
  picture->name = FileStem(key);
  // Drawing is all a bundle picture is for: its texture is what stays.
  picture->drop_pixels_when_uploaded = true;
  return Kept(std::move(picture), need);
}

ui::Sprite AssetBundle::LoadSprite(std::string_view path) const {
  PictureRef picture = LoadTexture(path);
  if (!picture) return {};
  return {picture->name, picture};
}

render::MeshRef AssetBundle::LoadMesh(std::string_view path) const {
  const std::optional<std::string> text = LoadText(path);
  if (!text) return nullptr;
  // Models are not shared as pictures are: each call unpacks and parses the text again.
  render::ObjResult obj = render::ParseObj(*text);
  if (!obj.mesh) {
    Log("Bundle " + name_ + ": \"" + Key(path) + "\" is not a model (" + obj.error + ")");
  }
  return obj.mesh;
}

}  // namespace engine::bundles
