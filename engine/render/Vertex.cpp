/*
 * Tells GL how to read Vertex fields from a buffer.
 */
#include "engine/render/Vertex.h"

#include <epoxy/gl.h>

#include <cstddef>

namespace engine::render {

// Bind the vertex array and the vertex buffer first: each attribute pointer records the buffer
// bound at that moment, and the offsets count bytes from its start.
void SetVertexLayout() {
  const auto stride = static_cast<GLsizei>(sizeof(Vertex));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(offsetof(Vertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(offsetof(Vertex, uv)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(offsetof(Vertex, color)));
}

}  // namespace engine::render
