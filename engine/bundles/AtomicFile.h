#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine::bundles {

// Writes `bytes` to a temporary file next to `path`, flushes it to the disk and renames it
// over `path`, so a crash or a full disk leaves either the old file or the whole new one,
// never a half. False with `error` set on failure (the temporary file is removed).
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         std::string* error);

// Temporary files of WriteFileAtomically carry this in their names.
inline constexpr const char* kTemporaryMark = ".partial-";

// The whole file; nothing when it cannot be read. A FIFO, a device or a folder is not
// read (nothing comes back at once, the reader is never held up).
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path);

// The file at `path` when it is a regular file of at most `max_bytes`, else nothing with
// `error` saying why. The name itself must be the file: a link is refused, not followed. It
// is opened without blocking and checked before a byte is read, so a FIFO, a device, a
// folder or an oversized (even sparse) file costs neither time nor memory.
std::optional<std::string> ReadRegularFile(const std::filesystem::path& path, std::size_t max_bytes,
                                           std::string* error);

}  // namespace engine::bundles
