#pragma once

// A feed that was read but does not hold what the tracker needs. Documents that cannot be
// fetched, parsed or lack a required node fail with engine::xml::XmlError instead; both
// are runtime errors, so a loader's caller can catch either with one handler.

#include <stdexcept>

namespace feeds {

class FeedError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace feeds
