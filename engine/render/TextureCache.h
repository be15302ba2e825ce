#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "engine/core/Picture.h"
#include "engine/render/StreamedTexture.h"

namespace engine::render {

// GL textures for pictures. A picture is uploaded on first use and again when its
// `revision` changes, only the changed rectangle when the picture says which one it was
// and the texture holds the revision before; rows are turned so that texture v = 0 is the
// picture's bottom row whichever way its rows are stored. A streamed picture (a camera's)
// keeps its textures' storage and is refilled through StreamedTexture, into two textures in
// turn so that a refill never waits for the frame still drawn from the other. Textures of pictures
// that are gone are deleted only in ReleaseUnused(), which the renderer calls between frames, never
// during a draw; there too a picture that says its pixels are not needed once uploaded
// (`drop_pixels_when_uploaded`) loses them, and its texture stands for it.
class TextureCache {
 public:
  TextureCache() = default;
  ~TextureCache();
  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;

  // Makes the 1x1 white texture; needs the GL context.
  void Init();
  // Deletes every texture; the context must still be current.
  void Release();

  // The texture for a picture; null or empty pictures (and ones too large for GL) give
  // the white texture, the latter with one log line.
  unsigned Get(const PictureRef& picture);
  unsigned white() const { return white_; }

  // A texture owned elsewhere (a render target's colour buffer) that stands for `picture`.
  void AddExternal(const PictureRef& picture, unsigned texture);
  void RemoveExternal(const Picture* picture);

  // Replaces the picture's texture with DXT blocks. False (texture unchanged) where GL
  // has no S3TC support or the picture has no pixels. Desktop GL has S3TC; on OpenGL ES it
  // is an extension (Mesa's ES contexts offer it, most phones' do not), and there the
  // picture stays as it was: ES's own ETC2 would need the blocks made at load time, and
  // nothing arrives as ETC2.
  bool Compress(const PictureRef& picture, bool high_quality);
  bool dxt_supported() const { return dxt_supported_; }
  // Whether the picture's texture holds DXT blocks rather than its pixels.
  bool IsCompressed(const PictureRef& picture) const;

  // Drops textures whose pictures no longer exist. Returns how many went.
  int ReleaseUnused();
  size_t size() const { return entries_.size(); }

  // Pixel bytes handed to GL so far, whole pictures and changed parts alike.
  std::uint64_t uploaded_bytes() const { return uploaded_bytes_; }

 private:
  struct Entry {
    std::weak_ptr<Picture> picture;
    unsigned texture = 0;
    std::uint64_t revision = 0;
    bool external = false;
    bool compressed = false;
    bool dropped = false;  // the picture's pixels went once they were in the texture
    // A streamed picture's two textures, filled in turn, and the sizes of their storage.
    unsigned spare = 0;
    int stream_width = 0, stream_height = 0, spare_width = 0, spare_height = 0;
  };
  static void DeleteTextures(Entry& entry);
  void Upload(Entry& entry, Picture& picture);
  // Only the picture's changed rectangle; false when that cannot stand for the whole.
  bool UploadChanged(Entry& entry, Picture& picture);
  void UploadStreamed(Entry& entry, Picture& picture);
  // Lets go of the pixels of a picture that asks for it once its texture holds them.
  void DropUploadedPixels(Entry& entry);
  Entry* Lookup(const PictureRef& picture);

  std::map<const Picture*, Entry> entries_;
  StreamedTexture stream_;
  unsigned white_ = 0;
  int max_size_ = 0;
  bool dxt_supported_ = false;
  std::uint64_t uploaded_bytes_ = 0;
};

}  // namespace engine::render
