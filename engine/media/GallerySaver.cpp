/*
 * Saves pictures and media files into the gallery folder, each under a fresh name. SavePicture
 * encodes a PNG in memory and SaveMedia streams an existing file; both turn the album into a
 * folder first and then go through WriteNewFile, which does the writing and naming. The async
 * forms run the same functions on a detached thread and post the result to the main thread's
 * queue. The folder override sits behind a mutex because those threads read it while a setting may
 * change it, and an atomic counter tracks saves still under way.
 */
#include "engine/media/GallerySaver.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/render/ImageCodec.h"

namespace engine::media {

namespace fs = std::filesystem;

namespace {

std::mutex& FolderMutex() {
  static std::mutex m;
  return m;
}
// An empty path means no override is set. Hold FolderMutex() while using the returned reference.
fs::path& FolderOverride() {
  static fs::path p;
  return p;
}

fs::path DefaultFolder() {
  // A variable that is set but empty counts as unset. With neither variable usable the result is
  // ./Pictures/Kiln, relative to the working directory.
  if (const char* dir = std::getenv("XDG_PICTURES_DIR"); dir && *dir) return fs::path(dir) / "Kiln";
  const char* home = std::getenv("HOME");
  return fs::path(home && *home ? home : ".") / "Pictures" / "Kiln";
}

// An album becomes one folder level; anything that would leave the gallery is refused.
std::optional<fs::path> AlbumFolder(const std::string& album) {
  fs::path folder = GallerySaver::Folder();
  if (album.empty()) return folder;
  // The whole name is compared with the dots, so "a..b" is accepted while "..", "a/b" and "/tmp"
  // are refused.
  if (album == "." || album == ".." || album.find('/') != std::string::npos ||
      album.find('\0') != std::string::npos) {
    Log("Gallery: the album name \"" + album + "\" is not a folder name; nothing saved");
    return std::nullopt;
  }
  return folder / album;
}

// Local time to the second, such as 20240305_140709. Two saves in one second get the same stamp;
// the numbering in WriteNewFile tells them apart.
std::string Stamp() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d_%H%M%S", &tm);
  return text;
}

std::atomic<int> g_pending{0};

// The process's umask, read without changing it (umask() can only be read by setting it).
mode_t CurrentUmask() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "Umask:") {
      std::string value;
      status >> value;
      try {
        // The field is octal text: "0022" gives 18, which is 022. A value that does not parse
        // falls through to the usual 022 below.
        return static_cast<mode_t>(std::stoul(value, nullptr, 8));
      } catch (const std::exception&) {
        break;
      }
    }
    status.ignore(1 << 12, '\n');
  }
  return 022;
}

// write() may take fewer bytes than asked, so this goes on from where it stopped until nothing is
// left. An empty buffer succeeds at once.
bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

// Writes to a temporary file in `folder`, then links it in under the first free name
// "<prefix>_<stamp>[_n]<ext>". link() fails on an existing name, so nothing is replaced.
std::optional<fs::path> WriteNewFile(const fs::path& folder, const std::string& prefix,
                                     const std::string& ext,
                                     const std::function<bool(int fd)>& write) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    Log("Gallery: cannot make the folder " + folder.string() + ": " + ec.message());
    return std::nullopt;
  }
  // The temporary file lives in the target folder itself because a hard link cannot cross file
  // systems.
  std::string tmpl = (folder / ".kiln-save-XXXXXX").string();
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  int fd = mkstemp(name.data());
  if (fd < 0) {
    Log("Gallery: cannot write in " + folder.string() + ": " + std::strerror(errno));
    return std::nullopt;
  }
  fs::path temp(name.data());
  // mkstemp makes the file private; a photo or video is the user's like any other file.
  bool ok = ::fchmod(fd, 0666 & ~CurrentUmask()) == 0;
  // The data is flushed to disk before the final name exists, so that name does not appear ahead
  // of its contents.
  ok = ok && write(fd) && ::fsync(fd) == 0;
  // close() stands first so that the descriptor is released even when an earlier step failed.
  ok = (::close(fd) == 0) && ok;
  if (!ok) {
    Log("Gallery: writing " + temp.string() + " failed: " + std::strerror(errno));
    fs::remove(temp, ec);
    return std::nullopt;
  }
  const std::string base = prefix + "_" + Stamp();
  // The first try has no number: Kiln_20240305_140709.png, then the same with _2, _3 and so on. A
  // taken name moves on to the next one; another error ends the search.
  for (int n = 1; n < 10000; ++n) {
    fs::path target = folder / (base + (n == 1 ? "" : "_" + std::to_string(n)) + ext);
    if (::link(temp.c_str(), target.c_str()) == 0) {
      // The file now has two names, and removing the temporary one leaves the data under the
      // target.
      fs::remove(temp, ec);
      return target;
    }
    if (errno != EEXIST) {
      Log("Gallery: cannot save " + target.string() + ": " + std::strerror(errno));
      break;
    }
  }
  fs::remove(temp, ec);
  return std::nullopt;
}

std::optional<fs::path> WriteNewFile(const fs::path& folder, const std::string& prefix,
                                     const std::string& ext,
                                     const std::vector<std::uint8_t>& bytes) {
  return WriteNewFile(folder, prefix, ext,
                      [&](int fd) { return WriteAll(fd, bytes.data(), bytes.size()); });
}

namespace {

void RunOffMainThread(std::function<fs::path()> work, std::function<void(fs::path)> done) {
  // Counted on the caller's thread before the worker starts, so Pending() already includes the
  // save when this returns.
  ++g_pending;
  std::thread([work = std::move(work), done = std::move(done)] {
    fs::path result = work();
    if (done) MainThreadQueue::Post([done, result] { done(result); });
    --g_pending;  // after the post, so a waiter that sees 0 finds the report queued
  }).detach();
}

}  // namespace

void GallerySaver::SetFolder(const fs::path& folder) {
  std::lock_guard lock(FolderMutex());
  FolderOverride() = folder;
}

int GallerySaver::Pending() { return g_pending.load(); }

fs::path GallerySaver::Folder() {
  std::lock_guard lock(FolderMutex());
  return FolderOverride().empty() ? DefaultFolder() : FolderOverride();
}

std::optional<fs::path> GallerySaver::SavePicture(const Picture& picture,
                                                  const std::string& album) {
  if (picture.empty()) {
    Log("Gallery: an empty picture is not saved");
    return std::nullopt;
  }
  auto folder = AlbumFolder(album);
  if (!folder) return std::nullopt;
  std::vector<std::uint8_t> png = render::EncodePng(picture);
  if (png.empty()) {
    Log("Gallery: the picture could not be encoded as PNG");
    return std::nullopt;
  }
  auto saved = WriteNewFile(*folder, "Kiln", ".png", png);
  if (saved) Log("Gallery: saved " + saved->string());
  return saved;
}

std::optional<fs::path> GallerySaver::SaveMedia(const fs::path& file, const std::string& album,
                                                bool copy) {
  auto folder = AlbumFolder(album);
  if (!folder) return std::nullopt;
  int in = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    Log("Gallery: cannot read " + file.string() + ": " + std::strerror(errno));
    return std::nullopt;
  }
  auto saved = WriteNewFile(*folder, "Kiln", file.extension().string(), [&](int fd) {
    // Copying in 64 KiB pieces keeps memory use the same however long the video is. A false return
    // makes WriteNewFile delete its temporary file.
    std::vector<std::uint8_t> buffer(1 << 16);
    for (;;) {
      ssize_t n = ::read(in, buffer.data(), buffer.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return false;
      if (n == 0) return true;
      if (!WriteAll(fd, buffer.data(), static_cast<std::size_t>(n))) return false;
    }
  });
  ::close(in);
  if (!saved) return std::nullopt;
  // A move is a copy followed by a delete, so it also works between file systems. The source goes
  // only after the new file is in place; if deleting it fails, the save still counts as successful
  // and both files remain.
  if (!copy) {
    std::error_code ec;
    fs::remove(file, ec);
  }
  Log("Gallery: saved " + saved->string());
  return saved;
}

void GallerySaver::SavePictureAsync(Picture picture, std::string album,
                                    std::function<void(fs::path)> done) {
  RunOffMainThread(
      [picture = std::move(picture), album = std::move(album)] {
        // The closure owns the picture and album, so the caller's copies may go away meanwhile. A
        // failed save becomes an empty path, which is how `done` recognises it.
        return SavePicture(picture, album).value_or(fs::path());
      },
      std::move(done));
}

void GallerySaver::SaveMediaAsync(fs::path file, std::string album, bool copy,
                                  std::function<void(fs::path)> done) {
  RunOffMainThread([file = std::move(file), album = std::move(album),
                    copy] { return SaveMedia(file, album, copy).value_or(fs::path()); },
                   std::move(done));
}

}  // namespace engine::media
