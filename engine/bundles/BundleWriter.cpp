/*
 * Collects named assets and packs them into a zip, either in memory or at a path. Add and AddFile
 * claim a name and queue an entry; Write and WriteFile open an archive and let AddEntries sort the
 * queue and attach one data source per entry. The library reads those sources only when the
 * archive is closed, so the queue must stay unchanged until then, and trouble with a file's
 * contents surfaces at zip_close. A file source reports through a pointer to the writing method's
 * string, which must outlive the archive.
 */
#include "engine/bundles/BundleWriter.h"

#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/bundles/AssetBundle.h"
#include "engine/bundles/RegularFile.h"

namespace engine::bundles {
namespace {

// 2020-01-01 00:00 in the zip's DOS time, whatever the packing machine's clock says.
constexpr time_t kFixedTime = 1577836800;

// These formats are compressed already, so deflating them again would cost time for little gain.
// Only lower-case extensions match, which suits the lower-case names of the queued entries.
bool Compressed(const std::string& name) {
  for (const char* ext : {".png", ".jpg", ".jpeg", ".zip", ".mp4", ".ogg"}) {
    if (name.ends_with(ext)) return true;
  }
  return false;
}

// A file read by the archive while it is written: opened only then (so a folder of many
// files never holds many descriptors), checked again on the open descriptor, and read a
// piece at a time.
struct FileSource {
  std::filesystem::path path;
  std::uint64_t size = 0;
  // -1 means closed, so that the close and free commands do not close a descriptor twice.
  int fd = -1;
  std::uint64_t read = 0;
  zip_error_t error;
  std::string* why;  // the packing's own error text

  // Records a failure in both forms, a code for the library and a text for the caller. The first
  // text is kept, so a later failure cannot hide the cause. The -1 it returns is the callback's
  // own failure result.
  zip_int64_t Fail(int code, const std::string& text) {
    zip_error_set(&error, code, 0);
    if (why->empty()) *why = text;
    return -1;
  }

  // The library drives the source through this one function, with the FileSource as `state`. Stat
  // and supports can come before any open, so they must not need the descriptor.
  static zip_int64_t Callback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t cmd) {
    auto* self = static_cast<FileSource*>(state);
    switch (cmd) {
      case ZIP_SOURCE_OPEN: {
        std::string error;
        std::uint64_t now = 0;
        // The recorded size doubles as the limit. With 100 recorded, a file now of 120 bytes is
        // refused by this call, and one of 80 by the comparison below.
        self->fd = OpenRegularFile(self->path, self->size, &now, &error);
        if (self->fd < 0) return self->Fail(ZIP_ER_OPEN, error);
        if (now != self->size) {
          ::close(self->fd);
          self->fd = -1;
          return self->Fail(ZIP_ER_OPEN, self->path.string() + " changed while it was packed");
        }
        self->read = 0;
        return 0;
      }
      case ZIP_SOURCE_READ: {
        // Reading stops at the recorded size, so bytes appended after the open are left out. With
        // 90 of 100 bytes read, a request for 64 asks for 10.
        const std::uint64_t left = self->size - self->read;
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(length, left));
        if (want == 0) return 0;
        ssize_t n;
        do {
          n = ::read(self->fd, data, want);
        } while (n < 0 && errno == EINTR);
        if (n < 0) {
          return self->Fail(ZIP_ER_READ,
                            self->path.string() + " cannot be read: " + std::strerror(errno));
        }
        // A finished file has already returned 0 above, so an end of file here comes too early.
        // Passing the 0 on would let a short entry count as complete.
        if (n == 0) {
          return self->Fail(ZIP_ER_READ, self->path.string() + " shrank while it was packed");
        }
        self->read += static_cast<std::uint64_t>(n);
        return n;
      }
      case ZIP_SOURCE_CLOSE:
        if (self->fd >= 0) ::close(self->fd);
        self->fd = -1;
        return 0;
      case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        st->size = self->size;
        st->mtime = kFixedTime;
        // The library uses only those fields whose flags are set here.
        st->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
        return sizeof(*st);
      }
      case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&self->error, data, length);
      case ZIP_SOURCE_FREE:
        // This is the last command a source gets. The object deletes itself, so nothing may use it
        // afterwards.
        if (self->fd >= 0) ::close(self->fd);
        zip_error_fini(&self->error);
        delete self;
        return 0;
      case ZIP_SOURCE_SUPPORTS:
        // The list has to end with -1. Seeking is not offered, so the file is read from front to
        // back.
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                              -1);
      default:
        zip_error_set(&self->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
  }
};

}  // namespace

bool BundleWriter::Claim(const std::string& name, std::string* error) {
  if (!AssetBundle::IsSafeName(name)) {
    if (error) *error = "\"" + name + "\" would leave the bundle";
    return false;
  }
  // The set holds the key, not the name as given, so "A.png" and "a.png" collide. An unsafe name
  // was turned away before this and is not remembered.
  if (!names_.insert(AssetBundle::Key(name)).second) {
    if (error) *error = "\"" + name + "\" repeats a name already packed (letter case is ignored)";
    return false;
  }
  return true;
}

bool BundleWriter::Add(const std::string& name, std::string bytes, std::string* error) {
  if (!Claim(name, error)) return false;
  // The empty path marks an entry whose bytes are held in memory; AddEntries chooses the source by
  // it.
  entries_.push_back({AssetBundle::Key(name), std::move(bytes), {}, 0});
  return true;
}

bool BundleWriter::AddFile(const std::string& name, const std::filesystem::path& path,
                           std::uint64_t size, std::string* error) {
  if (!Claim(name, error)) return false;
  entries_.push_back({AssetBundle::Key(name), {}, path, size});
  return true;
}

bool BundleWriter::AddEntries(zip_t* archive, std::string* error) {
  // Sorting makes the result independent of the order in which assets were added.
  std::sort(entries_.begin(), entries_.end(),
            [](const Entry& a, const Entry& b) { return a.name < b.name; });
  for (const Entry& e : entries_) {
    zip_source_t* data = nullptr;
    if (e.file.empty()) {
      // The final 0 leaves the bytes with the entry: the library neither copies nor frees them, so
      // they must stay in place until the archive is closed.
      data = zip_source_buffer(archive, e.bytes.data(), e.bytes.size(), 0);
    } else {
      auto* file = new FileSource{e.file, e.file_size, -1, 0, {}, error};
      zip_error_init(&file->error);
      data = zip_source_function(archive, &FileSource::Callback, file);
      // Once the source exists, its free command deletes the FileSource. Only when it could not be
      // made is that left to this code.
      if (!data) {
        zip_error_fini(&file->error);
        delete file;
      }
    }
    const zip_int64_t index =
        data ? zip_file_add(archive, e.name.c_str(), data, ZIP_FL_ENC_UTF_8) : -1;
    if (index < 0) {
      // Adding takes the source over only when it succeeds. After a failure it must be freed here,
      // which for a file also deletes its FileSource.
      if (data) zip_source_free(data);
      *error = "cannot pack \"" + e.name + "\": " + zip_strerror(archive);
      return false;
    }
    const auto i = static_cast<zip_uint64_t>(index);
    // Set for in-memory entries too, whose sources do not carry the fixed time.
    zip_file_set_mtime(archive, i, kFixedTime, 0);
    zip_set_file_compression(archive, i, Compressed(e.name) ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 9);
  }
  return true;
}

std::optional<std::string> BundleWriter::Write(std::string* error) {
  std::string why;
  const auto fail = [&](const std::string& text) -> std::optional<std::string> {
    if (error) *error = text;
    return std::nullopt;
  };
  zip_error_t zerr;
  zip_error_init(&zerr);
  zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &zerr);
  if (!target) return fail(std::string("cannot pack: ") + zip_error_strerror(&zerr));
  zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, &zerr);
  if (!archive) {
    // The archive owns the buffer only after a successful open, so here it still has to be freed.
    zip_source_free(target);
    std::string text = std::string("cannot pack: ") + zip_error_strerror(&zerr);
    zip_error_fini(&zerr);
    return fail(text);
  }
  zip_error_fini(&zerr);
  zip_source_keep(target);  // read back after the archive is closed
  if (!AddEntries(archive, &why)) {
    zip_discard(archive);
    // Discarding drops the archive's hold on the buffer; this drops the extra one taken by
    // zip_source_keep.
    zip_source_free(target);
    return fail(why);
  }
  if (zip_close(archive) != 0) {
    // The text is taken before the discard, because zip_strerror points into the archive. A file
    // source's own message is preferred, as it names the file.
    std::string text = why.empty() ? std::string("cannot pack: ") + zip_strerror(archive) : why;
    zip_discard(archive);
    zip_source_free(target);
    return fail(text);
  }
  std::string out;
  if (zip_source_open(target) == 0) {
    zip_source_seek(target, 0, SEEK_END);
    const zip_int64_t size = zip_source_tell(target);
    zip_source_seek(target, 0, SEEK_SET);
    // A failed tell gives a negative size, treated as 0. That and a short read both end as an
    // empty string, which is reported as a failure below.
    out.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
    const zip_int64_t got = out.empty() ? 0 : zip_source_read(target, out.data(), out.size());
    zip_source_close(target);
    if (got != static_cast<zip_int64_t>(out.size())) out.clear();
  }
  zip_source_free(target);
  if (out.empty()) return fail("cannot read the packed bundle back");
  return out;
}

bool BundleWriter::WriteFile(const std::filesystem::path& path, std::string* error) {
  std::string why;
  const auto fail = [&](const std::string& text) {
    if (error) *error = text;
    // The error_code form keeps a missing file from throwing. A file that was at `path` before the
    // call is removed as well.
    std::error_code ec;
    std::filesystem::remove(path, ec);
    return false;
  };
  int code = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!archive) {
    zip_error_t zerr;
    zip_error_init_with_code(&zerr, code);
    std::string text = "cannot make " + path.string() + ": " + zip_error_strerror(&zerr);
    zip_error_fini(&zerr);
    return fail(text);
  }
  if (!AddEntries(archive, &why)) {
    zip_discard(archive);
    return fail(why);
  }
  // Closing writes the archive (through a temporary file of the library's own beside it).
  if (zip_close(archive) != 0) {
    std::string text =
        why.empty() ? "cannot write " + path.string() + ": " + zip_strerror(archive) : why;
    zip_discard(archive);
    return fail(text);
  }
  return true;
}

}  // namespace engine::bundles
