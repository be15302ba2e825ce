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

}  // namespace engine::bundles
