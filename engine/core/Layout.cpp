/*
 * Turns JSON layouts into scene objects and scene objects back into JSON. Loading makes all
 * objects and components first, then resolves the references that the field codecs queued, and
 * only then asks World to run the hooks. One LayoutLoader carries the state of a load: the context
 * that error messages are built from, and the list of created objects, used for look-up, clean-up
 * and waking. An exception before the hooks destroys what was made. Save writes the form that
 * Create reads, while Dump writes a view for inspection, with keys that Create refuses.
 */
#include "engine/core/Layout.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/FieldCodec.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/World.h"

namespace engine {
using nlohmann::json;

namespace {
// The keys Create accepts. A new key must be added here as well as read there, or layouts that use
// it are refused.
const char* const kObjectKeys[] = {"name",      "tag",   "active",     "position", "rotation",
                                   "rotationQ", "scale", "components", "children"};
}  // namespace

// The state of one load. As a friend of GameObject and Component it sets their flags and attaches
// components directly, which keeps hooks from running on half-read objects.
class LayoutLoader {
 public:
  explicit LayoutLoader(const std::string& file) { ctx_.file = file; }
  const std::string& file() const { return ctx_.file; }
  void SetFile(const std::string& file) { ctx_.file = file; }

  // `depth` is 1 for the layout's top-level objects.
  GameObject* Create(const json& j, Transform* parent, const std::string& parent_path, int depth) {
    ctx_.field.clear();
    if (depth > Layout::kMaxDepth) {
      // Refused before anything of that level is made, so the walk stays shallow.
      std::string name =
          j.is_object() ? j.value("name", std::string("GameObject")) : std::string("GameObject");
      throw LayoutError(ctx_.file + ": object '" + name + "' is nested " + std::to_string(depth) +
                        " levels deep; a layout may nest objects " +
                        std::to_string(Layout::kMaxDepth) + " levels deep at most");
    }
    if (!j.is_object()) {
      // The object has no usable name yet, so the error names its parent.
      ctx_.object_path = parent_path;
      ctx_.Fail("expected an object description");
    }
    // Checked before j.value below, which would throw a plain JSON error without the object and
    // field.
    if (j.contains("name") && !j["name"].is_string()) {
      ctx_.object_path = parent_path;
      ctx_.field = "name";
      ctx_.Fail("expected a text");
    }
    std::string name = j.value("name", std::string("GameObject"));
    std::string path = parent_path.empty() ? name : parent_path + "/" + name;
    ctx_.object_path = path;
    // A misspelt key stops the load here, before the object is made, instead of being ignored.
    for (auto it = j.begin(); it != j.end(); ++it) {
      bool known = false;
      for (const char* k : kObjectKeys) known = known || it.key() == k;
      if (!known) {
        ctx_.field = it.key();
        ctx_.Fail("unknown object key");
      }
    }
    GameObject* go = World::Current().CreateGameObject(name, parent);
    // Recorded at once, so that Abandon also finds this object when one of the reads below throws.
    created_.push_back(go);
    Read(j, "tag", go->tag);
    bool active = true;
    Read(j, "active", active);
    // Set directly, because SetActive would also call RefreshLive while the object is incomplete.
    // The notice to World that SetActive gives therefore has to follow by hand.
    go->active_ = active;
    World::HierarchyChanged();
    Transform& t = go->transform();
    Read(j, "position", t.localPosition);
    if (j.contains("rotation")) {
      Vec3 euler;
      Read(j, "rotation", euler);
      t.localRotation = Quat::Euler(euler);
    }
    // Read after "rotation", so it wins when both are given. SaveAt writes this form, which spares
    // a copy the way through Euler angles.
    if (j.contains("rotationQ")) {
      ctx_.field = "rotationQ";
      float q[4];
      detail::ReadFloats(j["rotationQ"], q, 4, 4, ctx_);
      t.localRotation = {q[0], q[1], q[2], q[3]};
    }
    Read(j, "scale", t.localScale);
    if (j.contains("components")) {
      ctx_.field = "components";
      if (!j["components"].is_array()) ctx_.Fail("expected an array");
      for (const auto& cj : j["components"]) AddComponent(go, cj, path);
    }
    if (j.contains("children")) {
      ctx_.field = "children";
      if (!j["children"].is_array()) ctx_.Fail("expected an array");
      // Children go straight to Create, which does not know "include"; such entries work only in a
      // file's top-level list.
      for (const auto& child : j["children"]) Create(child, &t, path, depth + 1);
    }
    return go;
  }

  // Attaches a component of the named type and fills it, without running hooks. Fields the layout
  // leaves out keep the values the component was created with; a field the type does not declare
  // is an error.
  void AddComponent(GameObject* go, const json& cj, const std::string& path) {
    ctx_.object_path = path;
    ctx_.field.clear();
    if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string()) {
      ctx_.Fail("a component needs a \"type\"");
    }
    std::string type_name = cj["type"].get<std::string>();
    const ComponentType* type = TypeRegistry::Find(type_name);
    if (!type) ctx_.Fail("unknown component type '" + type_name + "'");
    Component* c = go->Attach(type->create(), *type);
    if (cj.contains("enabled")) {
      ctx_.field = "enabled";
      FieldCodec<bool>::Read(cj["enabled"], c->enabled_, ctx_);
    }
    if (cj.contains("fields")) {
      const json& fields = cj["fields"];
      if (!fields.is_object()) ctx_.Fail("\"fields\" must be an object");
      for (auto it = fields.begin(); it != fields.end(); ++it) {
        ctx_.field = it.key();
        const FieldInfo* f = type->FindField(it.key());
        if (!f) ctx_.Fail("unknown field of '" + type_name + "'");
        f->read(*c, it.value(), ctx_);
      }
    }
    ctx_.field.clear();
  }

  void ResolveReferences() {
    // Resolvers may queue more (a binding checks its component after its target).
    for (size_t i = 0; i < ctx_.pending().size(); ++i) {
      // Copied, since a resolver that queues more may move the stored entries.
      auto p = ctx_.pending()[i];
      GameObject* target = Lookup(p.ref);
      if (!target) {
        // The resolver is not called, so the field stays as it is.
        if (p.allow_missing) continue;
        throw LayoutError(p.file + ": object '" + p.object_path + "', field '" + p.field +
                          "': no object at " + p.ref.dump());
      }
      p.resolve(target);
    }
  }

  // Finds the object a reference names, or nullptr. A text is a path, looked up among this load's
  // objects first and then in the world. {"local": [1, 0]} starts at the first object created and
  // takes GetChild(1), then GetChild(0); an empty list means that first object itself. {"id": [a,
  // b]} names an existing object by its ObjectId.
  GameObject* Lookup(const json& ref) {
    if (ref.is_string()) {
      std::string path = ref.get<std::string>();
      // The index is filled on the first look-up, so look-ups may start only after all objects
      // exist; ones created later would be missing from it.
      if (by_path_.empty()) {
        // Built once: looking each reference up among all created objects is quadratic.
        for (GameObject* go : created_) {
          if (!go->destroying()) by_path_.emplace(go->Path(), go);  // the first one wins
        }
      }
      if (auto it = by_path_.find(path); it != by_path_.end()) return it->second;
      return World::Current().FindAnyByPath(path);
    }
    if (ref.is_object() && ref.contains("local") && !created_.empty()) {
      Transform* t = &created_.front()->transform();
      for (const auto& i : ref["local"]) {
        t = i.is_number_integer() ? t->GetChild(i.get<int>()) : nullptr;
        if (!t) return nullptr;
      }
      return t->gameObject();
    }
    if (ref.is_object() && ref.contains("id") && ref["id"].is_array() && ref["id"].size() == 2) {
      ObjectId id{ref["id"][0].get<std::uint32_t>(), ref["id"][1].get<std::uint32_t>()};
      // An id can belong to an Object of another kind; the cast then gives nullptr, which counts
      // as not found.
      return dynamic_cast<GameObject*>(Object::Find(id));
    }
    return nullptr;
  }

  void Abandon() {
    // Nothing of a failed layout stays; no hook has run on any of it. Only the tops of
    // what was made are destroyed; their children go with them.
    std::unordered_set<GameObject*> made(created_.begin(), created_.end());
    // Create records a parent before its children, so going backwards passes the children while
    // they still exist. Going forwards would reach children already destroyed with their parent.
    for (auto it = created_.rbegin(); it != created_.rend(); ++it) {
      Transform* parent = (*it)->transform().parent();
      // A top has no parent or one that was there before this load, such as the parent given to
      // Load.
      if (parent == nullptr || !made.count(parent->gameObject())) {
        World::Current().DestroyImmediate(*it);
      }
    }
    created_.clear();
    by_path_.clear();
  }

  std::vector<GameObject*>& created() { return created_; }

 private:
  // A missing key leaves `out` as it was, which is how the defaults stand.
  template <class V>
  void Read(const json& j, const char* key, V& out) {
    if (!j.contains(key)) return;
    ctx_.field = key;
    FieldCodec<V>::Read(j[key], out, ctx_);
    ctx_.field.clear();
  }
  LoadContext ctx_;
  std::vector<GameObject*> created_;
  std::unordered_map<std::string, GameObject*> by_path_;  // created objects by path
};

namespace {

// An entry {"include": "field.json"} stands for the objects of that layout file, named
// relative to the including file's folder; the included objects resolve references
// together with the rest of the layout.
constexpr int kMaxIncludeDepth = 4;

// Creates the listed objects under `parent` and appends the top ones to `roots`. An include entry
// is replaced by the objects of its file, at the same parent and in the same place in the order.
void AddObjects(LayoutLoader& loader, const json& objects, Transform* parent,
                const std::string& parent_path, int depth, std::vector<GameObject*>& roots) {
  // A copy is needed: file() returns a reference to the string that SetFile changes below.
  const std::string file = loader.file();
  for (const auto& j : objects) {
    if (!(j.is_object() && j.contains("include"))) {
      // An include handled just before leaves the loader set to the included file, so errors would
      // name the wrong one without this.
      loader.SetFile(file);
      roots.push_back(loader.Create(j, parent, parent_path, 1));
      continue;
    }
    const json& name = j["include"];
    auto path = name.is_string() ? Resources::Resolve(std::filesystem::path(file).parent_path(),
                                                      name.get<std::string>())
                                 : std::filesystem::path();
    if (path.empty() || j.size() != 1) {
      throw LayoutError(
          file + ": \"include\" wants the name of a layout file beside this one, and nothing else");
    }
    // The outermost file has depth 0, so a chain of four includes loads and a fifth is refused.
    // This also ends a file that includes itself.
    if (depth >= kMaxIncludeDepth)
      throw LayoutError(file + ": layouts include each other too deeply");
    // Included files are read and parsed on each load; the cache in ParseFile serves only files
    // given to LoadFile.
    std::ifstream in(path);
    if (!in) throw LayoutError(path.string() + ": cannot be read (included by " + file + ")");
    json doc;
    try {
      doc = json::parse(in);
    } catch (const json::exception& e) {
      throw LayoutError(path.string() + ": not valid JSON: " + e.what());
    }
    // Both {"objects": [...]} and a bare array are accepted, as in Load.
    const json* inner = doc.is_object() && doc.contains("objects") ? &doc["objects"] : &doc;
    if (!inner->is_array()) throw LayoutError(path.string() + ": expected {\"objects\": [...]}");
    loader.SetFile(path.string());
    AddObjects(loader, *inner, parent, parent_path, depth + 1, roots);
  }
  loader.SetFile(file);
}

}  // namespace

// Either returns the top-level objects with their references set, or throws with everything it
// made removed. With a parent, the new objects go below it and their paths in error messages begin
// with its path.
std::vector<GameObject*> Layout::Load(const json& doc, const std::string& file, Transform* parent) {
  LayoutLoader loader(file);
  std::vector<GameObject*> roots;
  try {
    const json* objects = &doc;
    if (doc.is_object() && doc.contains("objects")) objects = &doc["objects"];
    if (!objects->is_array()) {
      LoadContext c;
      c.file = file;
      c.Fail("expected {\"objects\": [...]}");
    }
    std::string parent_path = parent ? parent->gameObject()->Path() : std::string();
    AddObjects(loader, *objects, parent, parent_path, 0, roots);
    loader.SetFile(file);
    loader.ResolveReferences();
  } catch (const json::exception& e) {
    // A value of the wrong kind that no field check caught; still a bad layout.
    loader.Abandon();
    throw LayoutError(file + ": " + e.what());
  } catch (...) {
    loader.Abandon();
    throw;
  }
  // Runs only after references are resolved, so a hook can already use the objects its fields
  // point to. The list includes children, not just the roots.
  World::Current().AwakeAndEnable(loader.created());
  return roots;
}

namespace {

// Parsed layout files, kept while the file on disk stays the same: a template copied for
// every row of a list is read and parsed once. Main thread only, like the scene.
struct ParsedFile {
  std::filesystem::file_time_type written;
  std::uintmax_t size = 0;
  // Shared and const: a caller still loading from the document keeps it alive when a newer parse
  // replaces the entry.
  std::shared_ptr<const json> doc;
};

// Returns the cached document when both write time and size match, otherwise parses the file
// again. A file that fails to parse throws and leaves the cache unchanged.
std::shared_ptr<const json> ParseFile(const std::filesystem::path& file) {
  static std::unordered_map<std::string, ParsedFile> parsed;
  std::error_code time_error, size_error;
  // Taken before the file is read. If it changes in between, the entry carries the older stamp,
  // and the next call sees a difference and parses again.
  const auto written = std::filesystem::last_write_time(file, time_error);
  const auto size = std::filesystem::file_size(file, size_error);
  const bool known = !time_error && !size_error;
  const std::string key = file.string();
  if (auto it = parsed.find(key);
      known && it != parsed.end() && it->second.written == written && it->second.size == size) {
    return it->second.doc;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) throw LayoutError(key + ": cannot be read");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::shared_ptr<const json> doc;
  try {
    doc = std::make_shared<const json>(json::parse(text));
  } catch (const json::exception& e) {
    throw LayoutError(key + ": not valid JSON: " + e.what());
  }
  if (known) {
    parsed[key] = {written, size, doc};
  } else {
    // Without a time and size a later change could not be noticed, so nothing is kept.
    parsed.erase(key);
  }
  return doc;
}

}  // namespace

std::vector<GameObject*> Layout::LoadFile(const std::filesystem::path& file, Transform* parent) {
  // Held for the whole load, because hooks run inside Load and may load the same file again.
  const std::shared_ptr<const json> doc = ParseFile(file);
  return Load(*doc, file.string(), parent);
}

namespace {

// Writes every field the type declares, in the shape LayoutLoader::AddComponent reads.
json Components(const GameObject& go, const SaveContext& ctx) {
  json comps = json::array();
  for (const auto& c : go.components()) {
    json fields = json::object();
    for (const auto& f : c->type().fields) fields[f.name] = f.write(*c, ctx);
    comps.push_back({{"type", c->type().name}, {"enabled", c->enabled()}, {"fields", fields}});
  }
  return comps;
}

// Writes an object and its children with keys from kObjectKeys only, so that Create accepts the
// result. Children already marked for destruction are left out.
json SaveAt(const GameObject& go, const SaveContext& ctx, int depth) {
  if (depth > Layout::kMaxDepth) {
    // What a layout may not hold cannot be copied either; the walk ends here.
    throw LayoutError("'" + go.name + "' is nested " + std::to_string(depth) +
                      " levels deep in what is copied; at most " +
                      std::to_string(Layout::kMaxDepth) + " levels can be");
  }
  const Transform& t = go.transform();
  json j{
      {"name", go.name},
      {"tag", go.tag},
      {"active", go.activeSelf()},
      {"position", {t.localPosition.x, t.localPosition.y, t.localPosition.z}},
      {"rotationQ", {t.localRotation.x, t.localRotation.y, t.localRotation.z, t.localRotation.w}},
      {"scale", {t.localScale.x, t.localScale.y, t.localScale.z}}};
  j["components"] = Components(go, ctx);
  json children = json::array();
  for (const Transform* child : t.children()) {
    if (!child->gameObject()->destroying()) {
      children.push_back(SaveAt(*child->gameObject(), ctx, depth + 1));
    }
  }
  j["children"] = children;
  return j;
}

// Unlike SaveAt, "position" is the world position here, with the local one beside it, and "shown"
// tells whether all parents are active too. Reaching the depth limit shortens the dump instead of
// throwing.
json DumpAt(const GameObject& go, int depth) {
  SaveContext ctx;
  const Transform& t = go.transform();
  Vec3 wp = t.position();
  json j{{"name", go.name},
         {"tag", go.tag},
         {"active", go.activeSelf()},
         {"shown", go.activeInHierarchy()},
         {"position", {wp.x, wp.y, wp.z}},
         {"localPosition", {t.localPosition.x, t.localPosition.y, t.localPosition.z}},
         {"scale", {t.localScale.x, t.localScale.y, t.localScale.z}}};
  Vec3 e = t.localEulerAngles();
  j["rotation"] = {e.x, e.y, e.z};
  json comps = json::object();
  for (const auto& c : go.components()) {
    json fields = json::object();
    for (const auto& f : c->type().fields) fields[f.name] = f.write(*c, ctx);
    fields["enabled"] = c->enabled();
    comps[c->type().name] = fields;
  }
  j["components"] = comps;
  json children = json::array();
  if (depth >= Layout::kMaxDepth && t.childCount() > 0) {
    // Deeper objects are counted, not written: the dump stays as deep as a layout may be.
    j["childrenLeftOut"] = t.childCount();
    Log("The dump leaves out what lies below '" + go.name + "': " + std::to_string(depth) +
        " levels deep");
  } else {
    for (const Transform* child : t.children()) {
      if (!child->gameObject()->destroying()) {
        children.push_back(DumpAt(*child->gameObject(), depth + 1));
      }
    }
  }
  j["children"] = children;
  return j;
}

}  // namespace

// Depth starts at 1, as for top-level objects in Create, so whatever passes the limit here also
// passes it when loaded.
json Layout::Save(const GameObject& go, const SaveContext& ctx) { return SaveAt(go, ctx, 1); }

json Layout::Dump(const GameObject& go) { return DumpAt(go, 1); }

}  // namespace engine
