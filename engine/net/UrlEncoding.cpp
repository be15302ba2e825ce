#include "engine/net/UrlEncoding.h"

namespace engine::net {
namespace {

bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

std::string PercentEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (IsUnreserved(c)) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
    }
  }
  return out;
}

}  // namespace

std::string EncodePathSegment(std::string_view text) {
  // "." and ".." are left as they are by the rule above but would be read as a step up or
  // a no-op when the address is resolved, so they are written as escaped dots.
  if (text == "." || text == "..") return text.size() == 1 ? "%2E" : "%2E%2E";
  return PercentEncode(text);
}
std::string EncodeQueryValue(std::string_view text) { return PercentEncode(text); }

}  // namespace engine::net
