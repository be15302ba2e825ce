#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Picture.h"

namespace engine::media {

// A new file "<prefix>_<date>_<time>[_n]<ext>" in `folder` (made if missing) holding what
// `write` writes to the descriptor: written under a temporary name, then linked in, so
// it appears whole and never replaces a file. It gets the mode any file the user makes
// gets (0666 less the umask). The new path, or nothing with a log line.
std::optional<std::filesystem::path> WriteNewFile(const std::filesystem::path& folder,
                                                  const std::string& prefix, const std::string& ext,
                                                  const std::function<bool(int fd)>& write);
std::optional<std::filesystem::path> WriteNewFile(const std::filesystem::path& folder,
                                                  const std::string& prefix, const std::string& ext,
                                                  const std::vector<std::uint8_t>& bytes);

// The device gallery on the desktop: a folder under the user's pictures folder
// ($XDG_PICTURES_DIR/Kiln/, else ~/Pictures/Kiln/), which a setting can move. Every file
// gets a new unique name and is written to a temporary name first and then linked in, so a
// crash never leaves half a file and an existing file is never overwritten.
class GallerySaver {
 public:
  // The gallery folder; an empty path goes back to the default.
  static void SetFolder(const std::filesystem::path& folder);
  static std::filesystem::path Folder();

  // Saves the picture as PNG; the path of the new file, or nothing with a log line.
  static std::optional<std::filesystem::path> SavePicture(const Picture& picture,
                                                          const std::string& album);
  // Copies (or, without `copy`, moves) a media file into the gallery, keeping its extension.
  static std::optional<std::filesystem::path> SaveMedia(const std::filesystem::path& file,
                                                        const std::string& album, bool copy);

  // The same off the main thread; `done` gets the new path (empty on failure) on the main
  // thread at the start of a later frame.
  static void SavePictureAsync(Picture picture, std::string album,
                               std::function<void(std::filesystem::path)> done = nullptr);
  static void SaveMediaAsync(std::filesystem::path file, std::string album, bool copy,
                             std::function<void(std::filesystem::path)> done = nullptr);
  // Saves started off the main thread whose `done` has not been handed to the main thread
  // yet (an exit waits for them).
  static int Pending();
};

}  // namespace engine::media
