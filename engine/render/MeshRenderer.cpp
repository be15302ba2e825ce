/*
 * Looks up the MeshFilter afresh on every draw, so a swapped mesh shows at once; with no mesh
 * nothing is drawn, and with no material the MaterialData defaults apply.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/core/GameObject.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/Renderer.h"

namespace engine::render {

void MeshRenderer::Draw(Renderer& renderer, const CameraData&) {
  MeshFilter* filter = GetComponent<MeshFilter>();
  MeshRef mesh = filter ? filter->mesh() : nullptr;
  if (!mesh) return;
  const MaterialRef& m = drawMaterial();
  renderer.DrawMesh(mesh, transform().LocalToWorld(), m ? m->Data() : MaterialData{}, sortingOrder);
}

}  // namespace engine::render
