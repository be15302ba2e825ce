/*
 * Keeps one entry per picture, found by the picture's address, and gives out the GL texture that
 * stands for it. Get compares the entry's revision with the picture's and, when they differ, sends
 * the pixels through Upload (whole), UploadChanged (one rectangle) or UploadStreamed (two textures
 * in turn). Init has to come first, since the white fallback and the size limit come from it.
 * ReleaseUnused clears up between frames: entries of dead pictures go, and so do pixels no longer
 * needed.
 */
#include "engine/render/TextureCache.h"

#include <epoxy/gl.h>

#include <cstring>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/render/ImageCodec.h"

namespace engine::render {

namespace {

bool HasPixels(const Picture& p) {
  // Widened before multiplying, so a large width and height do not overflow int.
  return !p.empty() && p.rgba.size() >= static_cast<size_t>(p.width) * p.height * 4;
}

}  // namespace

TextureCache::~TextureCache() { Release(); }

void TextureCache::Init() {
  Release();
  const std::uint8_t white[4] = {255, 255, 255, 255};
  glGenTextures(1, &white_);
  glBindTexture(GL_TEXTURE_2D, white_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size_);
  dxt_supported_ = epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc");
}

void TextureCache::Release() {
  for (auto& [key, e] : entries_) DeleteTextures(e);
  entries_.clear();
  stream_.Release();
  if (white_ != 0) glDeleteTextures(1, &white_);
  white_ = 0;
}

TextureCache::Entry* TextureCache::Lookup(const PictureRef& picture) {
  auto it = entries_.find(picture.get());
  if (it == entries_.end()) return nullptr;
  // A new picture may live where a dead one did; its texture is not ours to reuse.
  if (it->second.picture.expired()) {
    DeleteTextures(it->second);
    entries_.erase(it);
    return nullptr;
  }
  return &it->second;
}

unsigned TextureCache::Get(const PictureRef& picture) {
  if (!picture) return white_;
  Entry* e = Lookup(picture);
  // The owner of an external texture fills it, so revisions and pixels do not matter here.
  if (e != nullptr && e->external) return e->texture;
  // A picture whose pixels went once they were uploaded is drawn from its texture.
  if (e != nullptr && e->dropped && e->revision == picture->revision) return e->texture;
  // Comes after the test for dropped pixels: such a picture has an empty buffer and would turn
  // white here.
  if (!HasPixels(*picture)) return white_;
  if (picture->width > max_size_ || picture->height > max_size_) {
    if (e == nullptr) {
      Log("render: picture '" + picture->name + "' of " + std::to_string(picture->width) + "x" +
          std::to_string(picture->height) + " is larger than GL allows; drawn white");
      // An entry with texture 0 marks the picture as reported, so the line is logged once and not
      // on each draw.
      entries_[picture.get()] = Entry{picture, 0, picture->revision, false, false};
    }
    return white_;
  }
  if (e == nullptr) {
    e = &entries_[picture.get()];
    e->picture = picture;
    glGenTextures(1, &e->texture);
    if (picture->streamed && !picture->mipmaps) {
      UploadStreamed(*e, *picture);
    } else {
      Upload(*e, *picture);
    }
  } else if (e->revision != picture->revision && picture->streamed && !picture->mipmaps &&
             e->texture != 0 && !e->compressed) {
    UploadStreamed(*e, *picture);
  } else if (e->revision != picture->revision) {
    // True for a picture that was too large before and now fits: its entry has no texture yet, and
    // UploadChanged would write into storage that does not exist.
    const bool fresh = e->texture == 0;
    if (fresh) glGenTextures(1, &e->texture);
    if (fresh || !UploadChanged(*e, *picture)) Upload(*e, *picture);
  }
  return e->texture != 0 ? e->texture : white_;
}

void TextureCache::Upload(Entry& e, Picture& p) {
  const size_t row = static_cast<size_t>(p.width) * 4;
  const std::uint8_t* data = p.rgba.data();
  std::vector<std::uint8_t> turned;
  if (!p.bottom_up) {
    turned.resize(row * p.height);
    // Turns the rows over: with a height of 3, texture row 0 is taken from picture row 2.
    for (int y = 0; y < p.height; ++y)
      std::memcpy(&turned[row * y], p.Pixel(0, p.height - 1 - y), row);
    data = turned.data();
  }
  glBindTexture(GL_TEXTURE_2D, e.texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, p.width, p.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, data);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Undoes the limit of 0 that Compress sets; with it left in place the mipmaps would go unused.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 1000);
  if (p.mipmaps) {
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  } else {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  }
  e.revision = p.revision;
  e.compressed = false;
  uploaded_bytes_ += row * p.height;
  p.ChangesTaken();
}

void TextureCache::DeleteTextures(Entry& e) {
  // The texture belongs to someone else, so only the entry may go.
  if (e.external) return;
  if (e.texture != 0) glDeleteTextures(1, &e.texture);
  if (e.spare != 0) glDeleteTextures(1, &e.spare);
  e.texture = e.spare = 0;
}

void TextureCache::UploadStreamed(Entry& e, Picture& p) {
  if (e.spare == 0) glGenTextures(1, &e.spare);
  // Sizes travel with their texture names. If a new entry has textures 7 and 8, the first call
  // fills 8 and the next 7, and each allocates on its own first fill; from the third call on, a
  // steady size only refills.
  std::swap(e.texture, e.spare);
  std::swap(e.stream_width, e.spare_width);
  std::swap(e.stream_height, e.spare_height);
  const bool allocate = e.stream_width != p.width || e.stream_height != p.height;
  uploaded_bytes_ += stream_.Upload(e.texture, p, allocate);
  e.stream_width = p.width;
  e.stream_height = p.height;
  e.revision = p.revision;
  e.compressed = false;
  p.ChangesTaken();
}

bool TextureCache::UploadChanged(Entry& e, Picture& p) {
  const Picture::Region& r = p.changed;
  // The rectangle must lead from the revision in the texture to the present one. With
  // changed_since 5 and both changed_until and revision 7, a texture at 5 can be patched, while
  // one at 4 needs the whole picture.
  if (e.compressed || e.revision != p.changed_since || p.changed_until != p.revision ||
      r.width <= 0 || r.height <= 0 || r.x < 0 || r.y < 0 || r.x + r.width > p.width ||
      r.y + r.height > p.height) {
    return false;
  }
  const size_t row = static_cast<size_t>(r.width) * 4;
  std::vector<std::uint8_t> part(row * r.height);
  // Texture rows go bottom first: the rectangle's lowest row comes first.
  for (int y = 0; y < r.height; ++y) {
    const int source = p.bottom_up ? r.y + y : r.y + r.height - 1 - y;
    std::memcpy(&part[row * y], p.Pixel(r.x, source), row);
  }
  // A picture 100 high, stored top first, with a change at y = 10 of height 20 goes to texture row
  // 70, beginning with picture row 29.
  const int texture_y = p.bottom_up ? r.y : p.height - r.y - r.height;
  glBindTexture(GL_TEXTURE_2D, e.texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexSubImage2D(GL_TEXTURE_2D, 0, r.x, texture_y, r.width, r.height, GL_RGBA, GL_UNSIGNED_BYTE,
                  part.data());
  if (p.mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
  e.revision = p.revision;
  uploaded_bytes_ += part.size();
  p.ChangesTaken();
  return true;
}

void TextureCache::AddExternal(const PictureRef& picture, unsigned texture) {
  if (!picture) return;
  Entry* e = Lookup(picture);
  if (e != nullptr) DeleteTextures(*e);
  entries_[picture.get()] = Entry{picture, texture, picture->revision, true, false};
}

void TextureCache::RemoveExternal(const Picture* picture) {
  // The pointer serves as a key and is not dereferenced, so the picture may be gone already.
  auto it = entries_.find(picture);
  if (it != entries_.end() && it->second.external) entries_.erase(it);
}

bool TextureCache::Compress(const PictureRef& picture, bool high_quality) {
  if (!dxt_supported_ || !picture || !HasPixels(*picture)) return false;
  Entry* e = Lookup(picture);
  if (e != nullptr && e->external) return false;
  // Get makes the entry and brings the texture up to date; the lookup is repeated because there
  // may have been none before.
  if (Get(picture) == white_) return false;
  e = Lookup(picture);
  if (e->compressed && e->revision == picture->revision) return true;
  DxtImage dxt = CompressDxt(*picture, high_quality);
  if (dxt.blocks.empty()) return false;
  glBindTexture(GL_TEXTURE_2D, e->texture);
  glCompressedTexImage2D(
      GL_TEXTURE_2D, 0,
      dxt.alpha ? GL_COMPRESSED_RGBA_S3TC_DXT5_EXT : GL_COMPRESSED_RGB_S3TC_DXT1_EXT, dxt.width,
      dxt.height, 0, static_cast<GLsizei>(dxt.blocks.size()), dxt.blocks.data());
  // Mipmaps of the uncompressed image would not match the new base level.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  e->compressed = true;
  return true;
}

int TextureCache::ReleaseUnused() {
  int released = 0;
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (it->second.picture.expired()) {
      DeleteTextures(it->second);
      it = entries_.erase(it);
      ++released;
    } else {
      DropUploadedPixels(it->second);
      ++it;
    }
  }
  return released;
}

void TextureCache::DropUploadedPixels(Entry& e) {
  if (e.dropped || e.external || e.texture == 0) return;
  PictureRef picture = e.picture.lock();
  // Pixels newer than the texture have to stay until Get has uploaded them.
  if (!picture || !picture->drop_pixels_when_uploaded || e.revision != picture->revision) return;
  // Between frames: what read the pixels while the picture was first drawn (its opacity,
  // its shape) has kept what it read.
  std::vector<std::uint8_t>().swap(picture->rgba);
  e.dropped = true;
}

bool TextureCache::IsCompressed(const PictureRef& picture) const {
  // Lookup would erase a dead entry, which a const method cannot do, so expiry is tested below.
  auto it = entries_.find(picture.get());
  return it != entries_.end() && it->second.compressed && !it->second.picture.expired();
}

}  // namespace engine::render
