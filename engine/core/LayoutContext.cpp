/*
 * Words the errors of a failed load, queues object references until they can be resolved, names
 * referenced objects for saving, and parses colours. Saving and loading meet in the reference's
 * JSON: NameObject writes the forms that DeferReference queues. Bad input leaves through Fail,
 * which throws, so a reader never carries on past it.
 */
#include "engine/core/LayoutContext.h"

#include <cstdio>

#include "engine/core/FieldCodec.h"
#include "engine/core/GameObject.h"

namespace engine {

void LoadContext::Fail(const std::string& what) const {
  std::string msg = file.empty() ? std::string("layout") : file;
  if (!object_path.empty()) msg += ": object '" + object_path + "'";
  if (!field.empty()) msg += ", field '" + field + "'";
  throw LayoutError(msg + ": " + what);
}

// Copies the current file, object and field into the entry, since the context may describe another
// object by the time the reference is resolved.
void LoadContext::DeferReference(const nlohmann::json& ref, Resolver resolve, bool allow_missing) {
  pending_.push_back(Pending{ref, std::move(resolve), allow_missing, file, object_path, field});
}

nlohmann::json SaveContext::NameObject(const GameObject* target) const {
  if (mode == Mode::kCopy && copy_root) {
    // Child indices from the copy's root, so the copy's references land in the copy.
    std::vector<int> path;
    const Transform* t = &target->transform();
    // Indices go in at the front, so the path reads downward; the root itself gives an empty path.
    // Ending on null means the target lies outside the copy.
    for (; t && t != &copy_root->transform(); t = t->parent())
      path.insert(path.begin(), t->GetSiblingIndex());
    if (t) return nlohmann::json{{"local", path}};
    return nlohmann::json{{"id", {target->id().index, target->id().generation}}};
  }
  return target->Path();
}

void FieldCodec<Color>::Read(const nlohmann::json& j, Color& v, LoadContext& ctx) {
  if (j.is_string()) {
    std::string s = j.get<std::string>();
    if (!s.empty() && s[0] == '#') s = s.substr(1);
    if (s.size() != 6 && s.size() != 8) ctx.Fail("expected a colour \"#RRGGBB\" or \"#RRGGBBAA\"");
    float c[4] = {1, 1, 1, 1};
    // "#FF8000" gives 1, 0.502 and 0, and alpha keeps its 1.
    for (size_t i = 0; i < s.size() / 2; ++i) {
      unsigned value = 0;
      if (std::sscanf(s.substr(i * 2, 2).c_str(), "%2x", &value) != 1)
        ctx.Fail("bad hex digits in colour");
      c[i] = static_cast<float>(value) / 255.0f;
    }
    v = {c[0], c[1], c[2], c[3]};
    return;
  }
  float f[4] = {1, 1, 1, 1};
  detail::ReadFloats(j, f, 4, 3, ctx);
  v = {f[0], f[1], f[2], f[3]};
}

}  // namespace engine
