#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/FieldCodec.h"
#include "engine/core/Math.h"
#include "engine/core/Picture.h"
#include "engine/render/Material.h"

namespace engine::render {

// A material as scenes and code see it: a shader by name and its properties "_Color" and
// "_MainTex". Layouts give one inline ({"shader": "Unlit/Texture", "_MainTex": "UI/panel",
// "_Color": "#FFFFFF80"}) or by resource name ("Materials/Line" is
// assets/resources/Materials/Line.json, shared by everything that names it).
class MaterialAsset {
 public:
  std::string shader = kUnlitColor;
  Color color = Color::White();  // "_Color"
  std::string mainTextureName;   // "_MainTex" by resource name, loaded when first drawn
  PictureRef mainTexture;        // "_MainTex" set by code; wins over the name
  float dashPeriod = 1.0f;
  float dashFill = 0.5f;
  std::string name;  // resource name, empty for inline and code-made materials

  static std::shared_ptr<MaterialAsset> Create(const std::string& shader_name);
  // Inline JSON; throws std::invalid_argument on a malformed property.
  static std::shared_ptr<MaterialAsset> FromJson(const nlohmann::json& j);
  // A named material, loaded once; null with a log line when it cannot be read.
  static std::shared_ptr<MaterialAsset> Load(const std::string& resource_name);
  nlohmann::json ToJson() const;

  // Properties by name; unknown names are logged and ignored.
  void SetColor(const std::string& property, Color c);
  void SetTexture(const std::string& property, PictureRef picture);
  PictureRef GetTexture(const std::string& property) const;

  std::shared_ptr<MaterialAsset> Clone() const;
  // What the renderer needs for a draw.
  MaterialData Data() const;
};

using MaterialRef = std::shared_ptr<MaterialAsset>;

}  // namespace engine::render

namespace engine {
// A material field: a resource name, an inline object or null. Copies of objects share the
// material of the original, as a copied renderer does.
template <>
struct FieldCodec<render::MaterialRef> {
  static void Read(const nlohmann::json& j, render::MaterialRef& v, LoadContext& ctx);
  static nlohmann::json Write(const render::MaterialRef& v, const SaveContext& ctx);
};
}  // namespace engine
