#pragma once

// Reading files that someone else may have put in place: only a regular file is read (a
// FIFO would block the reader for good, a device never ends), and only up to a size.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace engine::bundles {

// A descriptor open for reading on `path` when it is a regular file of at most `max_bytes`
// (its size in `size`); otherwise -1 with `error` set. The file is opened without blocking
// and judged on the open descriptor, so what is checked is what is read.
int OpenRegularFile(const std::filesystem::path& path, std::uint64_t max_bytes, std::uint64_t* size,
                    std::string* error);

// The whole of such a file; nothing with `error` set otherwise.
std::optional<std::string> ReadRegularFile(const std::filesystem::path& path,
                                           std::uint64_t max_bytes, std::string* error);

// "a FIFO", "a folder", "a character device", ... for what a path is when it is not a
// regular file.
std::string KindOfFile(std::filesystem::file_type type);

}  // namespace engine::bundles
