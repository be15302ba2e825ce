#pragma once

// Percent-encoding of outside text (game ids, drive ids, tricodes) that goes into an
// address. Only the unreserved characters A-Z a-z 0-9 - . _ ~ stay as they are; every other
// byte becomes %XX, so '/', '?', '#', '&', '=', '%' and spaces can never add a path step,
// a query or a fragment.

#include <string>
#include <string_view>

namespace engine::net {

// For text appended as one path segment; a segment that is just "." or ".." has its dots
// escaped too, so it cannot step out of the folder it is appended to.
std::string EncodePathSegment(std::string_view text);
// For text used as one query value; a space becomes %20, never '+'.
std::string EncodeQueryValue(std::string_view text);

}  // namespace engine::net
