/*
 * Loads pictures by resource name, decodes them and keeps every outcome in a process-wide cache
 * until Clear.
 */
#include "engine/render/PictureLibrary.h"

#include <fstream>
#include <iterator>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/render/ImageCodec.h"

namespace engine::render {
namespace {
std::map<std::string, PictureRef>& Cache() {
  static std::map<std::string, PictureRef> cache;
  return cache;
}
}  // namespace

PictureRef PictureLibrary::Load(const std::string& name) {
  auto& cache = Cache();
  if (auto it = cache.find(name); it != cache.end()) return it->second;
  std::string file = name;
  // The length test comes first because a name under four characters would make size() - 4 wrap
  // around. "UI/panel" becomes "UI/panel.png"; a name already ending so is kept.
  if (file.size() < 4 || file.compare(file.size() - 4, 4, ".png") != 0) file += ".png";
  auto path = Resources::Resolve(Resources::ResourcesRoot(), file);
  PictureRef picture;
  if (path.empty()) {
    Log("Picture name '" + name + "' is not a plain resource name");
  } else {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    // Reading through the buffer iterators leaves the stream state alone, so an existing but empty
    // file is still good here and fails in the decoder instead.
    if (!in.good() && bytes.empty()) {
      Log("Picture '" + name + "' not found at " + path.string());
    } else {
      DecodedImage d = DecodeImage(bytes);
      if (!d.picture) {
        Log("Picture '" + name + "' cannot be decoded: " + d.error);
      } else {
        picture = d.picture;
        picture->name = name;
      }
    }
  }
  cache[name] = picture;  // failures too, so they are logged once
  return picture;
}

// Forgets failures too, so the next Load of such a name tries the file again.
void PictureLibrary::Clear() { Cache().clear(); }

size_t PictureLibrary::size() { return Cache().size(); }

}  // namespace engine::render
