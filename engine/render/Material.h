#pragma once

#include <string>

#include "engine/core/Math.h"
#include "engine/core/Picture.h"

namespace engine::render {

// Shader names the renderer knows. Anything else draws as kUnlitColor, with one log line
// per unknown name.
inline constexpr const char* kUnlitColor = "Unlit/Color";                // _Color
inline constexpr const char* kUnlitTexture = "Unlit/Texture";            // _MainTex * _Color
inline constexpr const char* kUnlitTransparent = "Unlit/Transparent";    // always blended
inline constexpr const char* kParticlesAdditive = "Particles/Additive";  // added to the screen
inline constexpr const char* kDottedLine = "Kiln/DottedLine";            // blended, dashed along u
inline constexpr const char* kDepthOnly =
    "Kiln/DepthOnly";  // opaque pass, depth only: hides what is behind

// What a material hands to a draw: its shader by name and its properties.
//
// Unlit/Color and Unlit/Texture draw opaque (depth written, drawn first) while the result
// is fully opaque; a "_Color" alpha below 1, or a "_MainTex" with an alpha channel on
// Unlit/Texture, moves the draw to the blended pass so fades and cut-out pictures show.
struct MaterialData {
  std::string shader = kUnlitColor;
  Color color;          // "_Color"
  PictureRef main_tex;  // "_MainTex"; none samples as white
  // Dotted shader only: one dash plus its gap every `dash_period` world units of line
  // length, of which the first `dash_fill` (0..1) is drawn. The main texture, if any, is
  // stretched over each dash.
  float dash_period = 1.0f;
  float dash_fill = 0.5f;
};

}  // namespace engine::render
