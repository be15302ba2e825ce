#include "engine/bundles/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>

namespace engine::bundles {

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         std::string* error) {
  static std::atomic<unsigned> counter{0};
  const std::filesystem::path tmp =
      path.parent_path() / (path.filename().string() + kTemporaryMark + std::to_string(::getpid()) +
                            "-" + std::to_string(counter++));
  const auto fail = [&](const std::string& what) {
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
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

namespace {

std::optional<std::string> ReadChecked(const std::filesystem::path& path, std::size_t max_bytes,
                                       bool follow_links, std::string* error) {
  const auto fail = [&](const std::string& why) -> std::optional<std::string> {
    if (error) *error = why;
    return std::nullopt;
  };
  // O_NONBLOCK keeps the open of a FIFO without a writer from waiting for one; the checks
  // below refuse it before any read could wait.
  const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | (follow_links ? 0 : O_NOFOLLOW);
  const int fd = ::open(path.c_str(), flags);
  if (fd < 0) {
    if (errno == ELOOP && !follow_links) return fail("is a link");
    return fail(std::string("cannot be opened: ") + std::strerror(errno));
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0)
    return fail(std::string("cannot be examined: ") + std::strerror(errno));
  if (S_ISDIR(st.st_mode)) return fail("is a folder");
  if (S_ISFIFO(st.st_mode)) return fail("is a FIFO");
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return fail("is a device");
  if (!S_ISREG(st.st_mode)) return fail("is not a regular file");
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (size > max_bytes) {
    return fail("is " + std::to_string(size) + " bytes, more than the limit of " +
                std::to_string(max_bytes));
  }
  std::string out;
  out.resize(static_cast<std::size_t>(size));
  std::size_t got = 0;
  while (got < out.size()) {
    const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(std::string("cannot be read: ") + std::strerror(errno));
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got < out.size()) return fail("became shorter while it was read");
  // A file that grows while it is read is not the one that was checked.
  char extra;
  ssize_t more;
  do {
    more = ::read(fd, &extra, 1);
  } while (more < 0 && errno == EINTR);
  if (more > 0) return fail("grew while it was read");
  return out;
}

}  // namespace

std::optional<std::string> ReadWholeFile(const std::filesystem::path& path) {
  return ReadChecked(path, std::numeric_limits<std::size_t>::max(), /*follow_links=*/true, nullptr);
}

std::optional<std::string> ReadRegularFile(const std::filesystem::path& path, std::size_t max_bytes,
                                           std::string* error) {
  return ReadChecked(path, max_bytes, /*follow_links=*/false, error);
}

}  // namespace engine::bundles
