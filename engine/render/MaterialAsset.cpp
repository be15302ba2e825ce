/*
 * Builds materials from JSON, resource files or code, and flattens them into MaterialData for a
 * draw. Named materials are cached and shared, so a change to one shows on everything that uses
 * it. The field codec at the end picks the stored form: a name, an inline object, or, while
 * objects are being copied, a key into a table of live materials. The static tables have no lock,
 * so calls must not overlap between threads.
 */
#include "engine/render/MaterialAsset.h"

#include <fstream>
#include <map>
#include <stdexcept>

#include "engine/core/LayoutContext.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/render/PictureLibrary.h"

namespace engine::render {
namespace {

// Strong references: a named material lives until the program ends, even when nothing uses it.
std::map<std::string, MaterialRef>& Named() {
  static std::map<std::string, MaterialRef> named;
  return named;
}

// Materials handed through a copy by key, so a copy shares the original's material with
// whatever code put into it.
std::map<std::uint64_t, std::weak_ptr<MaterialAsset>>& Shared() {
  // Weak references, so a key left over from a copy does not keep its material alive.
  static std::map<std::uint64_t, std::weak_ptr<MaterialAsset>> shared;
  return shared;
}
// Counts up and is not reset, so an old key cannot come to mean another material.
std::uint64_t g_next_key = 1;
constexpr const char* kCopyPrefix = "material:";

}  // namespace

MaterialRef MaterialAsset::Create(const std::string& shader_name) {
  auto m = std::make_shared<MaterialAsset>();
  m->shader = shader_name;
  return m;
}

MaterialRef MaterialAsset::FromJson(const nlohmann::json& j) {
  if (!j.is_object()) throw std::invalid_argument("a material is an object");
  auto m = std::make_shared<MaterialAsset>();
  LoadContext ctx;
  ctx.file = "material";
  try {
    if (j.contains("shader")) FieldCodec<std::string>::Read(j["shader"], m->shader, ctx);
    if (j.contains("_Color")) FieldCodec<Color>::Read(j["_Color"], m->color, ctx);
    if (j.contains("_MainTex") && !j["_MainTex"].is_null()) {
      FieldCodec<std::string>::Read(j["_MainTex"], m->mainTextureName, ctx);
    }
    if (j.contains("dashPeriod")) FieldCodec<float>::Read(j["dashPeriod"], m->dashPeriod, ctx);
    if (j.contains("dashFill")) FieldCodec<float>::Read(j["dashFill"], m->dashFill, ctx);
  } catch (const LayoutError& e) {
    // Callers then see one exception type for a malformed property: Load() logs it and the field
    // codec reports it to its context.
    throw std::invalid_argument(e.what());
  }
  return m;
}

MaterialRef MaterialAsset::Load(const std::string& resource_name) {
  auto& named = Named();
  if (auto it = named.find(resource_name); it != named.end()) return it->second;
  auto path = Resources::Resolve(Resources::ResourcesRoot(), resource_name + ".json");
  MaterialRef m;
  try {
    // Checked inside the try so that a bad name takes the same way out as a missing file: logged,
    // then remembered as null.
    if (path.empty()) throw std::invalid_argument("not a plain resource name");
    std::ifstream in(path);
    if (!in) throw std::invalid_argument("no file " + path.string());
    m = FromJson(nlohmann::json::parse(in));
    m->name = resource_name;
  } catch (const std::exception& e) {
    Log("Material '" + resource_name + "' cannot be loaded: " + e.what());
    m = nullptr;
  }
  // Failures are stored too. A name that failed once gives null from then on, without another log
  // line or another look at the disk.
  named[resource_name] = m;
  return m;
}

nlohmann::json MaterialAsset::ToJson() const {
  SaveContext ctx;
  nlohmann::json j = {{"shader", shader},
                      {"_Color", FieldCodec<Color>::Write(color, ctx)},
                      {"dashPeriod", dashPeriod},
                      {"dashFill", dashFill}};
  if (!mainTextureName.empty()) j["_MainTex"] = mainTextureName;
  // A picture set at run time has no path to load it by; its name still tells a reader of
  // the scene what is shown.
  if (mainTexture) j["mainTexture"] = mainTexture->name;
  return j;
}

void MaterialAsset::SetColor(const std::string& property, Color c) {
  if (property == "_Color") {
    color = c;
  } else {
    Log("Material has no colour property " + property);
  }
}

void MaterialAsset::SetTexture(const std::string& property, PictureRef picture) {
  if (property == "_MainTex") {
    // Setting null does not leave the material bare if it has a mainTextureName: GetTexture()
    // falls back to that.
    mainTexture = std::move(picture);
  } else {
    Log("Material has no texture property " + property);
  }
}

PictureRef MaterialAsset::GetTexture(const std::string& property) const {
  if (property != "_MainTex") return nullptr;
  if (mainTexture) return mainTexture;
  return mainTextureName.empty() ? nullptr : PictureLibrary::Load(mainTextureName);
}

MaterialRef MaterialAsset::Clone() const {
  auto m = std::make_shared<MaterialAsset>(*this);
  // Write() saves a named material by its name alone, so a clone that kept the name would lose its
  // own changes on saving. The copied picture reference still shares the picture.
  m->name.clear();
  return m;
}

MaterialData MaterialAsset::Data() const {
  MaterialData d;
  d.shader = shader;
  d.color = color;
  d.main_tex = GetTexture("_MainTex");
  d.dash_period = dashPeriod;
  d.dash_fill = dashFill;
  return d;
}

}  // namespace engine::render

namespace engine {

void FieldCodec<render::MaterialRef>::Read(const nlohmann::json& j, render::MaterialRef& v,
                                           LoadContext& ctx) {
  // Cleared first, so null, an empty string and an unknown or expired key all end as no material
  // instead of keeping the old one.
  v = nullptr;
  if (j.is_null()) return;
  if (j.is_string()) {
    std::string s = j.get<std::string>();
    if (s.empty()) return;
    if (s.rfind(render::kCopyPrefix, 0) == 0) {
      // For "material:7" the nine characters of the prefix are cut off and the rest gives key 7.
      auto key = std::stoull(s.substr(std::string(render::kCopyPrefix).size()));
      if (auto it = render::Shared().find(key); it != render::Shared().end()) v = it->second.lock();
      return;
    }
    v = render::MaterialAsset::Load(s);
    // Load() logs a failure only the first time, but each field naming the material still reports
    // it here.
    if (!v) ctx.Fail("material '" + s + "' cannot be loaded");
    return;
  }
  try {
    v = render::MaterialAsset::FromJson(j);
  } catch (const std::exception& e) {
    ctx.Fail(e.what());
  }
}

nlohmann::json FieldCodec<render::MaterialRef>::Write(const render::MaterialRef& v,
                                                      const SaveContext& ctx) {
  if (!v) return nullptr;
  // The key stands for the live object, so the copy gets the same material, not an equal one. The
  // original must stay alive until the key is read back.
  if (ctx.mode == SaveContext::Mode::kCopy) {
    auto& shared = render::Shared();
    // Every copied field adds an entry, so dead ones are swept out here before the table grows.
    for (auto it = shared.begin(); it != shared.end();) {
      it = it->second.expired() ? shared.erase(it) : std::next(it);
    }
    std::uint64_t key = render::g_next_key++;
    shared[key] = v;
    return render::kCopyPrefix + std::to_string(key);
  }
  // Only the name is saved, so changes made to a named material at run time are not written.
  if (!v->name.empty()) return v->name;
  return v->ToJson();
}

}  // namespace engine
