#pragma once

// The one failure of the XML reader: a document that could not be fetched, is not
// well-formed, or lacks a node that its reader requires. The text says which.

#include <stdexcept>

namespace engine::xml {

class XmlError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace engine::xml
