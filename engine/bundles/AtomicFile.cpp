/*
 * Replaces a file in one step and reads files whole. The order of the write carries the guarantee:
 * fill a temporary file, flush it, close it, and only then rename it over the target, so the name
 * does not point at unflushed data.
 */
#include "engine/bundles/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>

#include "engine/bundles/RegularFile.h"

namespace engine::bundles {

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         std::string* error) {
  static std::atomic<unsigned> counter{0};
  // In the target's own folder, because a rename cannot cross file systems. Process id and counter
  // keep concurrent writers apart, as in "a.bundle.partial-812-0".
  const std::filesystem::path tmp =
      path.parent_path() / (path.filename().string() + kTemporaryMark + std::to_string(::getpid()) +
                            "-" + std::to_string(counter++));
  const auto fail = [&](const std::string& what) {
    // The error text is built before the removal, which may change errno.
    if (error) *error = what + " " + tmp.string() + ": " + std::strerror(errno);
    std::error_code ec;
    std::filesystem::remove(tmp, ec);
    return false;
  };
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return fail("cannot create");
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Closing may overwrite errno, which `fail` still has to report.
      const int saved = errno;
      ::close(fd);
      errno = saved;
      return fail("cannot write");
    }
    written += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) {
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return fail("cannot flush");
  }
  if (::close(fd) != 0) return fail("cannot close");
  if (::rename(tmp.c_str(), path.c_str()) != 0) return fail("cannot rename");
  // The rename itself reaches the disk with the folder's entry.
  const int dir = ::open(path.parent_path().empty() ? "." : path.parent_path().c_str(),
                         O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A folder that cannot be opened is no failure: the new file is already in place.
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

std::optional<std::string> ReadWholeFile(const std::filesystem::path& path) {
  return ReadRegularFile(path, std::numeric_limits<std::uint64_t>::max(), nullptr);
}

}  // namespace engine::bundles
