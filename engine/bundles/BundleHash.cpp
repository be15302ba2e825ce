/*
 * Computes SHA-256 digests of memory and of files, and converts them to and from hexadecimal text.
 * Each factory fills the byte array first and sets the valid flag last, so a hash marked valid
 * holds a whole digest. Failure goes two ways: an unreadable file or malformed text gives nothing,
 * while a digest that cannot be set up or finished throws.
 */
#include "engine/bundles/BundleHash.h"

#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "engine/bundles/RegularFile.h"

namespace engine::bundles {

BundleHash BundleHash::Of(std::string_view bytes) {
  BundleHash h;
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), h.bytes_.data(), &length, EVP_sha256(), nullptr) !=
          1 ||
      length != h.bytes_.size()) {
    throw std::runtime_error("SHA-256 is not available");
  }
  h.valid_ = true;
  return h;
}

std::optional<BundleHash> BundleHash::OfFile(const std::filesystem::path& path,
                                             std::string* error) {
  // UINT64_MAX lifts the size limit, so only the kind of file is checked here. The size is not
  // wanted, hence the null pointer.
  const int fd = OpenRegularFile(path, UINT64_MAX, nullptr, error);
  if (fd < 0) return std::nullopt;
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) {
    ::close(fd);
    throw std::runtime_error("SHA-256 is not available");
  }
  std::vector<char> piece(1 << 20);
  for (;;) {
    const ssize_t n = ::read(fd, piece.data(), piece.size());
    // A signal interrupted the read before any byte arrived; the same piece is asked for again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *error = path.string() + " cannot be read: " + std::strerror(errno);
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    EVP_DigestUpdate(ctx.get(), piece.data(), static_cast<std::size_t>(n));
  }
  ::close(fd);
  BundleHash h;
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(ctx.get(), h.bytes_.data(), &length) != 1 || length != h.bytes_.size()) {
    throw std::runtime_error("SHA-256 is not available");
  }
  h.valid_ = true;
  return h;
}

std::optional<BundleHash> BundleHash::Parse(std::string_view text) {
  if (text.size() != 64) return std::nullopt;
  const auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  BundleHash h;
  for (std::size_t i = 0; i < h.bytes_.size(); ++i) {
    const int hi = digit(text[2 * i]), lo = digit(text[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    // Two digits make one byte, high half first: "a7" gives 10 * 16 + 7 = 167.
    h.bytes_[i] = static_cast<std::uint8_t>(hi * 16 + lo);
  }
  h.valid_ = true;
  return h;
}

std::string BundleHash::ToString() const {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  // The empty hash becomes an empty string, not 64 zeros, and Parse refuses that string by its
  // length.
  if (!valid_) return out;
  out.reserve(64);
  for (std::uint8_t b : bytes_) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

}  // namespace engine::bundles
