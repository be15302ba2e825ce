#pragma once

// Reading files that someone else may have put in place: only a regular file is read (a
// FIFO would block the reader for good, a device never ends), and only up to a size.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace engine::bundles {

// A descriptor open for reading on `path` when it is a regular file of at most `max_bytes`
// (its size in `size`); otherwise -1 with `error` set ("PATH is a FIFO, not a file", ...).
// The file is opened without blocking and judged on the open descriptor, so what is checked
// is what is read. Without `follow_links` the name itself must be the file: a link is
// refused, not followed.
int OpenRegularFile(const std::filesystem::path& path, std::uint64_t max_bytes, std::uint64_t* size,
                    std::string* error, bool follow_links = true);

// The whole of such a file, as it was checked (one that shrinks or grows while it is read is
// refused); nothing with `error` set otherwise. A FIFO, a device, a folder or an oversized
// (even sparse) file costs neither time nor memory.
std::optional<std::string> ReadRegularFile(const std::filesystem::path& path,
                                           std::uint64_t max_bytes, std::string* error,
                                           bool follow_links = true);

// "a FIFO", "a folder", "a character device", ... for what a path is when it is not a
// regular file.
std::string KindOfFile(std::filesystem::file_type type);

}  // namespace engine::bundles
