/*
 * Runs a scene: keeps the root objects and component lists, advances the frame, calls the
 * lifecycle hooks and destroys objects. Step sets the order of a frame, from queued callbacks and
 * physics through starts, updates and rendering to destroys and a pending scene load. Destroy only
 * marks and queues, and removal from a component list leaves a null slot until Compact, so running
 * loops keep valid indices. The passes that awaken, start or destroy components hold ids and look
 * them up again, since a hook may delete what they name.
 */
#include "engine/core/World.h"

#include <algorithm>
#include <exception>
#include <fstream>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layout.h"
#include "engine/core/Log.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/core/Resources.h"

namespace engine {
namespace {

// What World::Current returns. Worlds and scopes save the earlier value and put it back, so they
// can nest.
World* g_current = nullptr;

// The component an id taken from a component still names, or nullptr.
Component* FindComponent(ObjectId id) { return static_cast<Component*>(Object::Find(id)); }

// A hook that throws is logged and the frame goes on: no failure stops the module.
template <class F>
void Guard(Component* c, const char* hook, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    std::string where = c->gameObject() ? c->gameObject()->Path() : std::string("?");
    Log(c->type().name + "." + hook + " failed on '" + where + "': " + e.what());
  } catch (...) {
    Log(c->type().name + "." + hook + " failed with an unknown error");
  }
}

// The same protection for callbacks that belong to no component, so only the given label is
// logged.
template <class F>
void GuardHook(const char* what, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    Log(std::string(what) + " failed: " + e.what());
  } catch (...) {
    Log(std::string(what) + " failed with an unknown error");
  }
}

}  // namespace

World::World() : previous_(g_current) { g_current = this; }

World::~World() {
  // The world makes itself current for the teardown, so hooks that ask for World::Current reach
  // the one being destroyed.
  World* outer = g_current;
  g_current = this;
  while (!roots_.empty()) DestroyNow(roots_.back()->gameObject());
  // Cancelled after the objects are gone, which also drops whatever their last hooks started.
  scheduler_.CancelAll();
  tweens_.KillAll();
  // If this world was the current one, the one before it returns; otherwise the world that was
  // current stays so.
  g_current = outer == this ? previous_ : outer;
}

World& World::Current() {
  if (!g_current) throw std::logic_error("no world is running");
  return *g_current;
}

bool World::HasCurrent() { return g_current != nullptr; }

World::Scope::Scope(World& world) : outer_(g_current) { g_current = &world; }

World::Scope::~Scope() { g_current = outer_; }

// --- frame ---

void World::Step(double dt) {
  // A negative step counts as zero, so the clock cannot run backwards.
  if (dt < 0) dt = 0;
  time_.deltaTime = dt;
  time_.time += dt;
  time_.realtimeSinceStartup += dt;
  ++time_.frameCount;

  // Callbacks of platform threads run first, so they may start tasks like any frame code.
  MainThreadQueue::Drain();
  GuardHook("A frame-start hook", [&] { onFrameStart(); });
  // Physics comes before the starts, so a component started in this frame gets its first Update
  // now and its first FixedUpdate in a later frame.
  RunPhysics();
  RunStarts();
  RunUpdates();
  timers_.RunDue(time_.time);
  scheduler_.RunDue(time_.frameCount, time_.time);
  tweens_.Update(dt);
  GuardHook("Rendering", [&] { onRender(); });
  scheduler_.RunEndOfFrame(time_.frameCount);
  // Destroys wait until rendering and the end-of-frame tasks are done; the scene load follows,
  // when no update loop is walking the lists.
  RunDestroys();
  RunSceneLoad();
  input_.EndFrame();
  Compact();
}

void World::RunPhysics() {
  // Small tolerance so that 50 steps of 0.02 s fit exactly into one second.
  while (time_.fixedTime + Time::fixedDeltaTime <= time_.time + 1e-9) {
    // Time left over is carried on: with steps of 0.02, a frame ending at 0.05 runs two steps (to
    // 0.04), and one ending at 0.10 then runs three.
    time_.fixedTime += Time::fixedDeltaTime;
    // The count is taken once per step, so components added by a hook wait for the next step.
    // Access is by index because such an addition may reallocate the list.
    size_t n = stepping_.items.size();
    for (size_t i = 0; i < n; ++i) {
      Component* c = stepping_.items[i];
      if (c && c->live_ && c->started_ && !c->destroying_)
        Guard(c, "FixedUpdate", [c] { c->FixedUpdate(); });
    }
  }
}

void World::RunStarts() {
  // Starts may create components whose own start runs in this same pass.
  for (size_t i = 0; i < pending_start_.size(); ++i) {
    auto* c = FindComponent(pending_start_[i]);
    // A component disabled before its start is dropped from the queue here; SetLive queues it
    // again when it is enabled. One that was queued twice starts once, thanks to started_.
    if (!c || c->started_ || !c->live_ || c->destroying_) continue;
    // Set before the hook, so a Start that throws is not tried again.
    c->started_ = true;
    Guard(c, "Start", [c] { c->Start(); });
  }
  pending_start_.clear();
}

void World::RunUpdates() {
  // Components added during the pass are left for the next frame, and those removed show up as
  // null.
  size_t n = updating_.items.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = updating_.items[i];
    if (c && c->live_ && c->started_ && !c->destroying_) Guard(c, "Update", [c] { c->Update(); });
  }
}

void World::Compact() {
  CompactRoots();
  components_.Compact(&Component::slot_);
  updating_.Compact(&Component::update_slot_);
  stepping_.Compact(&Component::fixed_slot_);
}

// `slot` names the index field that belongs to this list; a component has a separate one for each
// list it can be in.
void World::ComponentList::Add(Component* c, std::size_t Component::*slot) {
  c->*slot = items.size();
  items.push_back(c);
}

void World::ComponentList::Remove(Component* c, std::size_t Component::*slot) {
  const std::size_t at = c->*slot;
  // A component that is not in this list, for example because its type has no such hook, fails
  // this check and nothing changes.
  if (at < items.size() && items[at] == c) {
    items[at] = nullptr;
    dirty = true;
  }
}

// Closes the gaps in place and keeps the order: [a, null, b] becomes [a, b], with the slot of b
// going from 2 to 1.
void World::ComponentList::Compact(std::size_t Component::*slot) {
  if (!dirty) return;
  size_t out = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    if (Component* c = items[i]) {
      c->*slot = out;
      items[out++] = c;
    }
  }
  items.resize(out);
  dirty = false;
}

// --- lifecycle ---

void World::Register(Component* c) {
  components_.Add(c, &Component::slot_);
  if (c->type().updates) updating_.Add(c, &Component::update_slot_);
  if (c->type().fixed_updates) stepping_.Add(c, &Component::fixed_slot_);
}

void World::AwakeAndEnable(Component* c) {
  if (!c->awoken_) {
    c->awoken_ = true;
    Guard(c, "Awake", [c] { c->Awake(); });
  }
  // Asked after Awake, so a component that disables itself there gets no OnEnable.
  SetLive(c, c->isActiveAndEnabled());
}

void World::AwakeAndEnable(const std::vector<GameObject*>& created) {
  // Ids are gathered before the first hook runs, because hooks may delete components or change the
  // lists being walked.
  std::vector<ObjectId> ids;
  for (GameObject* go : created) {
    for (auto& c : go->components_) ids.push_back(c->id());
  }
  for (ObjectId id : ids) {
    if (auto* c = FindComponent(id)) AwakeAndEnable(c);
  }
}

void World::SetLive(Component* c, bool live) {
  // Nothing happens before Awake has run, nor when the state is the same, so OnEnable and
  // OnDisable alternate.
  if (c->live_ == live || !c->awoken_) return;
  // Changed before the hook, so a nested call with the same state returns at once.
  c->live_ = live;
  if (live) {
    if (!c->started_) pending_start_.push_back(c->id());
    Guard(c, "OnEnable", [c] { c->OnEnable(); });
  } else {
    Guard(c, "OnDisable", [c] { c->OnDisable(); });
  }
}

// Parents come before their children in `out`; DestroyNow relies on this when it deletes in
// reverse.
void World::CollectSubtree(GameObject* go, std::vector<GameObject*>& out) const {
  out.push_back(go);
  for (Transform* child : go->transform_.children()) CollectSubtree(child->gameObject(), out);
}

void World::RefreshLive(GameObject* object) {
  std::vector<GameObject*> objects;
  CollectSubtree(object, objects);
  std::vector<ObjectId> ids;
  for (GameObject* go : objects) {
    for (auto& c : go->components_) ids.push_back(c->id());
  }
  // A hook may change the hierarchy; each component is looked at as it is now.
  for (ObjectId id : ids) {
    if (auto* c = FindComponent(id)) SetLive(c, c->isActiveAndEnabled());
  }
}

void World::OnShownMaybeChanged(GameObject* object, bool was_shown) {
  // `was_shown` is the state from before the caller's change; the subtree is walked only if that
  // change had an effect.
  if (object->activeInHierarchy() != was_shown) RefreshLive(object);
}

// --- objects ---

GameObject* World::CreateGameObject(const std::string& name, Transform* parent) {
  auto* go = new GameObject(name);
  // The object starts as a root, so it has a place in the hierarchy even without a parent;
  // SetParent then moves it with its local values kept.
  AddRoot(&go->transform_);
  if (parent) go->transform_.SetParent(parent, false);
  return go;
}

const std::vector<Transform*>& World::roots() const {
  CompactRoots();
  return roots_;
}

// Removing a root from the middle leaves a null, closed here on the next request. Root order is
// kept and each index is renumbered to match.
void World::CompactRoots() const {
  if (!roots_dirty_) return;
  size_t out = 0;
  for (Transform* r : roots_) {
    if (!r) continue;
    r->root_index_ = out;
    roots_[out++] = r;
  }
  roots_.resize(out);
  roots_dirty_ = false;
}

std::vector<Transform*>& World::RootTransforms(GameObject*) {
  CompactRoots();
  return roots_;
}

void World::AddRoot(Transform* t) {
  // Adding a root twice would leave two slots for one transform, so the second call does nothing.
  if (IsRoot(t)) return;
  HierarchyChanged();
  t->root_index_ = roots_.size();
  roots_.push_back(t);
}

void World::RemoveRoot(Transform* t) {
  // A kept root that becomes a child goes with its new root's scene.
  t->gameObject()->keep_across_loads_ = false;
  if (!IsRoot(t)) return;
  HierarchyChanged();
  const size_t index = std::exchange(t->root_index_, Transform::kNotRoot);
  if (index + 1 == roots_.size()) {
    // The last root (a teardown goes from the back): no gap is left behind.
    roots_.pop_back();
    while (!roots_.empty() && !roots_.back()) roots_.pop_back();
  } else {
    roots_[index] = nullptr;
    roots_dirty_ = true;
  }
}

bool World::IsRoot(const Transform* t) const { return t->root_index_ != Transform::kNotRoot; }

// The subtree is marked at once, so lookups and update loops skip it for the rest of the frame,
// but it is deleted only in RunDestroys. Only the top id is queued, as DestroyNow takes the
// children along.
void World::Destroy(GameObject* object) {
  if (!object || object->destroying_) return;
  HierarchyChanged();
  std::vector<GameObject*> objects;
  CollectSubtree(object, objects);
  for (GameObject* go : objects) {
    go->destroying_ = true;
    for (auto& c : go->components_) c->destroying_ = true;
  }
  destroy_queue_.push_back(object->id());
}

void World::Destroy(Component* component) {
  if (!component || component->destroying_) return;
  component->destroying_ = true;
  destroy_queue_.push_back(component->id());
}

// Unlike Destroy, this also accepts an object already marked; an id of it still in the queue then
// finds nothing later.
void World::DestroyImmediate(GameObject* object) {
  if (!object) return;
  HierarchyChanged();
  std::vector<GameObject*> objects;
  CollectSubtree(object, objects);
  for (GameObject* go : objects) go->destroying_ = true;
  DestroyNow(object);
}

void World::RunDestroys() {
  // Destroy hooks may destroy more; those go in the same pass.
  while (!destroy_queue_.empty()) {
    // The queue is moved out first, so ids added by the hooks go into a fresh one and the outer
    // loop picks them up.
    auto queue = std::move(destroy_queue_);
    destroy_queue_.clear();
    for (ObjectId id : queue) {
      Object* o = Object::Find(id);
      // An id may name an object or a component. If it is already gone, both casts give null and
      // it is skipped.
      if (auto* go = dynamic_cast<GameObject*>(o)) {
        DestroyNow(go);
      } else if (auto* c = dynamic_cast<Component*>(o)) {
        DestroyComponentNow(c);
      }
    }
  }
}

// Runs the hooks still due, cancels the component's tasks, timers and tweens, then deletes it. The
// pointer is dead on return.
void World::DestroyComponentNow(Component* c) {
  HierarchyChanged();
  c->destroying_ = true;
  if (c->live_) {
    c->live_ = false;
    Guard(c, "OnDisable", [c] { c->OnDisable(); });
  }
  if (c->awoken_) Guard(c, "OnDestroy", [c] { c->OnDestroy(); });
  // Cancelled after the hooks, so work they start for this component is dropped as well.
  scheduler_.CancelOwner(c->id());
  timers_.CancelOwner(c->id());
  tweens_.KillTarget(c->id());
  components_.Remove(c, &Component::slot_);
  updating_.Remove(c, &Component::update_slot_);
  stepping_.Remove(c, &Component::fixed_slot_);
  GameObject* owner = c->owner_;
  auto& list = owner->components_;
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->get() == c) {
      list.erase(it);  // deletes the component
      break;
    }
  }
}

// Works in two phases: hooks run while the whole tree still exists, so they can reach their
// neighbours, and only then is anything deleted.
void World::DestroyNow(GameObject* object) {
  HierarchyChanged();
  const ObjectId object_id = object->id();  // the hooks below may delete the object
  std::vector<GameObject*> objects;
  CollectSubtree(object, objects);
  std::vector<ObjectId> ids;
  for (GameObject* go : objects) {
    go->destroying_ = true;
    for (auto& c : go->components_) ids.push_back(c->id());
  }
  // Every disable hook first, then every destroy hook, as a scene unload does.
  for (ObjectId id : ids) {
    if (auto* c = FindComponent(id); c && c->live_) {
      // Cleared before the hook, so a nested destroy does not call OnDisable a second time;
      // awoken_ below does the same for OnDestroy.
      c->live_ = false;
      Guard(c, "OnDisable", [c] { c->OnDisable(); });
    }
  }
  for (ObjectId id : ids) {
    if (auto* c = FindComponent(id)) {
      c->destroying_ = true;
      if (c->awoken_) {
        c->awoken_ = false;
        Guard(c, "OnDestroy", [c] { c->OnDestroy(); });
      }
    }
  }
  // The hooks may have removed part of the tree already; take what is left.
  if (!Object::Find(object_id)) return;
  // Detached before deletion, so the parent's child list keeps no pointer to freed memory.
  object->transform_.DetachFromParent();
  objects.clear();
  // Collected anew, since the pointers gathered before the hooks may be stale.
  CollectSubtree(object, objects);
  // Children go before parents: root, a, a1, b is deleted as b, a1, a, root.
  for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
    GameObject* go = *it;
    tweens_.KillTarget(go->id());
    // DestroyComponentNow erases the entry, which is what ends this loop.
    while (!go->components_.empty()) {
      Component* c = go->components_.back().get();
      c->awoken_ = false;  // hooks already ran
      DestroyComponentNow(c);
    }
    go->transform_.children_.clear();
    delete go;
  }
}

void World::DontDestroyOnLoad(GameObject* object) {
  if (!object) return;
  Transform* root = &object->transform_;
  while (root->parent()) root = root->parent();
  // The mark goes on the root because a scene load checks only roots; keeping a child therefore
  // keeps its whole tree.
  root->gameObject()->keep_across_loads_ = true;
}

namespace {
// Looks at the object's own flag only; WalkShown covers the ancestors by not entering a hidden
// object.
bool Shown(const GameObject* go) { return !go->destroying() && go->activeSelf(); }

// Returns true as soon as `f` does, which ends the whole walk.
template <class F>
bool WalkShown(Transform* t, F& f) {
  GameObject* go = t->gameObject();
  if (!Shown(go)) return false;
  if (f(go)) return true;
  for (Transform* c : t->children()) {
    if (WalkShown(c, f)) return true;
  }
  return false;
}
}  // namespace

// The first shown object, depth first from the roots in order, that the predicate accepts.
template <class P>
GameObject* World::FindFirstShown(P accept) const {
  GameObject* found = nullptr;
  auto f = [&](GameObject* go) {
    if (accept(go)) found = go;
    return found != nullptr;
  };
  for (Transform* r : roots()) {
    if (WalkShown(r, f)) break;
  }
  return found;
}

GameObject* World::FindWithTag(const std::string& tag) {
  return FindFirstShown([&](GameObject* go) { return go->tag == tag; });
}

std::vector<GameObject*> World::FindGameObjectsWithTag(const std::string& tag) {
  std::vector<GameObject*> out;
  auto f = [&](GameObject* go) {
    if (go->tag == tag) out.push_back(go);
    // False keeps the walk going, so all matches are gathered.
    return false;
  };
  for (Transform* r : roots()) WalkShown(r, f);
  return out;
}

GameObject* World::Find(const std::string& name_or_path) {
  // A name with a slash is a path from a root, and its first match must be shown; a plain name is
  // searched at any depth among shown objects.
  if (name_or_path.find('/') != std::string::npos) {
    GameObject* go = FindAnyByPath(name_or_path);
    return go && go->activeInHierarchy() && !go->destroying() ? go : nullptr;
  }
  return FindFirstShown([&](GameObject* go) { return go->name == name_or_path; });
}

// Hidden objects count here. "/Menu/Panel/Title" looks for a root "Menu" and then "Panel/Title"
// below it; if that fails, the next root of the same name is tried.
GameObject* World::FindAnyByPath(const std::string& path) {
  std::string p = path;
  if (!p.empty() && p[0] == '/') p = p.substr(1);
  size_t slash = p.find('/');
  std::string first = p.substr(0, slash);
  for (Transform* r : roots()) {
    GameObject* go = r->gameObject();
    if (go->destroying() || go->name != first) continue;
    if (slash == std::string::npos) return go;
    if (Transform* t = r->Find(p.substr(slash + 1)); t && !t->gameObject()->destroying()) {
      return t->gameObject();
    }
  }
  return nullptr;
}

// Copies by saving the original to JSON and loading that under `parent`, so it takes the same path
// as a layout file.
GameObject* World::Instantiate(GameObject* original, Transform* parent) {
  if (!original) return nullptr;
  SaveContext ctx;
  ctx.mode = SaveContext::Mode::kCopy;
  ctx.copy_root = original;
  nlohmann::json doc = nlohmann::json::array({Layout::Save(*original, ctx)});
  auto roots = Layout::Load(doc, "copy of " + original->Path(), parent);
  return roots.empty() ? nullptr : roots.front();
}

GameObject* World::InstantiateTemplate(const std::string& name, Transform* parent) {
  std::string n = name;
  // The prefix is optional: "Templates/Door" and "Door" both lead to "Door.json".
  if (n.rfind("Templates/", 0) == 0) n = n.substr(10);
  auto file = Resources::Resolve(Resources::ResourcesRoot() / "templates", n + ".json");
  if (file.empty()) {
    Log("Template name '" + name + "' is not a plain resource name");
    return nullptr;
  }
  try {
    auto roots = Layout::LoadFile(file, parent);
    return roots.empty() ? nullptr : roots.front();
  } catch (const LayoutError& e) {
    Log(std::string("Template could not be loaded: ") + e.what());
    return nullptr;
  }
}

// --- scenes ---

void World::LoadScene(int build_index) {
  // A negative index would read as "nothing pending" and vanish without a word.
  if (build_index < 0) {
    Log("Scene load failed: no scene with build index " + std::to_string(build_index));
    return;
  }
  // Only noted here and loaded at the end of the frame; a later call in the same frame replaces
  // it.
  pending_scene_ = build_index;
}

void World::LoadSceneImmediate(int build_index) {
  auto list_file = Resources::ScenesRoot() / "scenes.json";
  std::ifstream in(list_file);
  nlohmann::json list;
  try {
    list = nlohmann::json::parse(in);
  } catch (const std::exception& e) {
    throw LayoutError(list_file.string() + ": the scene list cannot be read: " + e.what());
  }
  // The list may be a bare array or an object holding it under "scenes".
  const auto& scenes = list.contains("scenes") ? list["scenes"] : list;
  if (!scenes.is_array() || build_index < 0 || build_index >= static_cast<int>(scenes.size()) ||
      !scenes[static_cast<size_t>(build_index)].is_string()) {
    throw LayoutError(list_file.string() + ": no scene with build index " +
                      std::to_string(build_index));
  }
  auto file = Resources::ScenesRoot() / scenes[static_cast<size_t>(build_index)].get<std::string>();
  LoadSceneFile(file);
  // Set last, because LoadSceneFile resets it to -1 for scenes loaded by path.
  active_scene_ = build_index;
}

void World::LoadSceneFile(const std::filesystem::path& file) {
  // Read before tearing down, so a missing or garbled file leaves the current scene.
  std::ifstream in(file);
  if (!in) throw LayoutError(file.string() + ": cannot be read");
  nlohmann::json doc;
  try {
    doc = nlohmann::json::parse(in);
  } catch (const nlohmann::json::exception& e) {
    throw LayoutError(file.string() + ": not valid JSON: " + e.what());
  }
  // Single mode: everything goes but the objects kept across loads.
  for (Transform* r : std::vector<Transform*>(roots())) {
    GameObject* go = r->gameObject();
    if (!go->keptAcrossLoads() && Object::Find(go->id())) {
      Destroy(go);
    }
  }
  // The old objects finish their hooks and are deleted before the new scene is built.
  RunDestroys();
  ++scene_loads_;
  active_scene_ = -1;
  active_scene_name_ = file.stem().string();
  Log("Loading scene " + active_scene_name_);
  Layout::Load(doc, file.string());
}

void World::RunSceneLoad() {
  if (pending_scene_ < 0) return;
  // Cleared before loading, so a failed load is not repeated and a request made by the new scene's
  // hooks survives for the next frame.
  int index = std::exchange(pending_scene_, -1);
  try {
    LoadSceneImmediate(index);
  } catch (const std::exception& e) {
    Log(std::string("Scene load failed: ") + e.what());
  }
}

// --- application ---

void World::SetPaused(bool paused) {
  if (paused == paused_) return;
  paused_ = paused;
  // Walks the full component list, since a component without a per-frame hook can still react to a
  // pause.
  size_t n = components_.items.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = components_.items[i];
    if (c && c->live_ && !c->destroying_) {
      Guard(c, "OnApplicationPause", [c, paused] { c->OnApplicationPause(paused); });
    }
  }
  onPause(paused);
}

void World::Quit() {
  // Repeated requests are logged once; the call itself only raises a flag.
  if (!quit_) Log("Application quit requested");
  quit_ = true;
}

void World::ReleaseUnusedAssets() {
  ++release_count_;
  onReleaseUnusedAssets();
}

void World::CollectGarbage() { ++collect_count_; }

nlohmann::json World::Dump() const {
  nlohmann::json objects = nlohmann::json::array();
  for (Transform* r : roots()) {
    // Roots waiting for deletion are left out, although they are still in the list.
    if (!r->gameObject()->destroying()) objects.push_back(Layout::Dump(*r->gameObject()));
  }
  return {{"scene", active_scene_},
          {"sceneName", active_scene_name_},
          {"time", time_.time},
          {"frame", time_.frameCount},
          {"objects", objects}};
}

}  // namespace engine
