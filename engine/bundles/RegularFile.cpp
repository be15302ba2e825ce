/*
 * Opens files for reading and turns down whatever is not a regular file within a size limit, with
 * a message saying what was found. OpenRegularFile makes the checks, and ReadRegularFile builds on
 * it to load the content into a string. An opened descriptor belongs to the caller, who must close
 * it; on failure it is already closed. `error` is written without a test, so it must not be null.
 */
#include "engine/bundles/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace engine::bundles {
namespace fs = std::filesystem;

namespace {

// There is no case for links, because fstat on an open descriptor describes the file the link led
// to.
fs::file_type TypeOf(mode_t mode) {
  if (S_ISREG(mode)) return fs::file_type::regular;
  if (S_ISDIR(mode)) return fs::file_type::directory;
  if (S_ISFIFO(mode)) return fs::file_type::fifo;
  if (S_ISCHR(mode)) return fs::file_type::character;
  if (S_ISBLK(mode)) return fs::file_type::block;
  if (S_ISSOCK(mode)) return fs::file_type::socket;
  return fs::file_type::unknown;
}

}  // namespace

std::string KindOfFile(fs::file_type type) {
  switch (type) {
    case fs::file_type::regular:
      return "a file";
    case fs::file_type::directory:
      return "a folder";
    case fs::file_type::fifo:
      return "a FIFO";
    case fs::file_type::character:
      return "a character device";
    case fs::file_type::block:
      return "a block device";
    case fs::file_type::socket:
      return "a socket";
    case fs::file_type::symlink:
      return "a link";
    case fs::file_type::not_found:
      return "missing";
    default:
      return "not a file";
  }
}

int OpenRegularFile(const fs::path& path, std::uint64_t max_bytes, std::uint64_t* size,
                    std::string* error) {
  // Without O_NONBLOCK, opening a FIFO that has no writer would wait here, before its type could
  // be checked. O_CLOEXEC keeps the descriptor out of programs started later.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *error = path.string() + " cannot be opened: " + std::strerror(errno);
    return -1;
  }
  struct stat st {};
  // The message is built before the close, which may change errno.
  if (::fstat(fd, &st) != 0) {
    *error = path.string() + " cannot be read: " + std::strerror(errno);
    ::close(fd);
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    *error = path.string() + " is " + KindOfFile(TypeOf(st.st_mode)) + ", not a file";
    ::close(fd);
    return -1;
  }
  const auto bytes = static_cast<std::uint64_t>(st.st_size);
  if (bytes > max_bytes) {
    *error = path.string() + " is " + std::to_string(bytes) + " bytes, more than the limit of " +
             std::to_string(max_bytes) + " bytes";
    ::close(fd);
    return -1;
  }
  // Reads of a regular file never block anyway; the flag only kept the open from waiting.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (size) *size = bytes;
  return fd;
}

std::optional<std::string> ReadRegularFile(const fs::path& path, std::uint64_t max_bytes,
                                           std::string* error) {
  std::uint64_t size = 0;
  const int fd = OpenRegularFile(path, max_bytes, &size, error);
  if (fd < 0) return std::nullopt;
  // The size seen at opening is final: bytes appended later are ignored, and a file that shrank
  // fails below.
  std::string out(static_cast<std::size_t>(size), '\0');
  std::size_t got = 0;
  int read_error = 0;
  while (got < out.size()) {
    // One read may return less than was asked. After 4096 of 10000 bytes, the next asks for the
    // remaining 5904.
    const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
    if (n < 0 && errno == EINTR) continue;
    // Saved because the close below may overwrite errno. If it stays 0, a short result means the
    // file ended early.
    if (n < 0) read_error = errno;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (got != out.size()) {
    *error = path.string() + " cannot be read whole" +
             (read_error ? std::string(": ") + std::strerror(read_error) : " (it shrank)");
    return std::nullopt;
  }
  return out;
}

}  // namespace engine::bundles
