#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/Input.h"
#include "engine/core/Notification.h"
#include "engine/core/Scheduler.h"
#include "engine/core/Time.h"
#include "engine/core/Timers.h"
#include "engine/core/Tween.h"

namespace engine {

class Component;
class GameObject;
class Transform;

// Every scene object, component, task, timer and tween of one running module, and the frame
// that steps them. One world is current at a time (the one made last); scene code reaches it
// through World::Current() and the static helpers below.
//
// One frame, in order: time advances; the frame-start hooks (input, UI clicks, network);
// physics steps of 0.02 s; pending start hooks; per-frame hooks; timers due; tasks due;
// tweens; the render hooks; end-of-frame waits; deferred destroys; a pending scene load.
class World {
 public:
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  static World& Current();
  static bool HasCurrent();

  // Makes `world` the current one while it lasts, for a program that steps two worlds in
  // turn (a benchmark that draws one world's frame between another's).
  class Scope {
   public:
    explicit Scope(World& world);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    World* outer_;
  };

  const Time& time() const { return time_; }
  Scheduler& scheduler() { return scheduler_; }
  Timers& timers() { return timers_; }
  Tweens& tweens() { return tweens_; }
  Input& input() { return input_; }

  // Runs one frame `dt` seconds after the last.
  void Step(double dt);

  // Hooks the runner and the platform pieces attach to.
  Notification<> onFrameStart;  // input, clicks and network completion
  Notification<> onRender;
  Notification<bool> onPause;  // true on pause, false on resume

  // --- scene objects ---
  GameObject* CreateGameObject(const std::string& name, Transform* parent = nullptr);
  // Destroys an object (with its children) or a component at the end of the frame. The
  // object is no longer found at once.
  void Destroy(GameObject* object);
  void Destroy(Component* component);
  // Destroys now, with all hooks; for the runner's shutdown and for tests.
  void DestroyImmediate(GameObject* object);

  void DontDestroyOnLoad(GameObject* object);

  // Among shown objects only.
  GameObject* FindWithTag(const std::string& tag);
  std::vector<GameObject*> FindGameObjectsWithTag(const std::string& tag);
  // A name, or a path "Root/Child/Name" from a root.
  GameObject* Find(const std::string& name_or_path);
  // Any object, shown or not, by path from a root; for the runner and tests.
  GameObject* FindAnyByPath(const std::string& path);

  const std::vector<Transform*>& roots() const;
  // Changes whenever the shape of a hierarchy may have changed: an object made, destroyed,
  // moved to another parent, shown or hidden by its own flag, or a component added or
  // removed, in any world. Passes that keep what they found in a walk of the hierarchy walk
  // it again only when this differs from the value they saw.
  static std::uint64_t hierarchyRevision() { return hierarchy_revision_; }
  static void HierarchyChanged() { ++hierarchy_revision_; }

  // A copy of `original` with its children, components and field values. References inside
  // the copied tree point into the copy; references to other objects are kept.
  GameObject* Instantiate(GameObject* original, Transform* parent = nullptr);
  // A copy of a template layout file under assets/resources/templates/ ("Templates/Line"
  // or "Line"); nullptr with a log line when it cannot be loaded.
  GameObject* InstantiateTemplate(const std::string& name, Transform* parent = nullptr);

  // --- scenes ---
  // Replaces every loaded scene by the scene at this build index after the current frame.
  void LoadScene(int build_index);
  // Loads now; for the runner's first scene and for tests. Throws LayoutError.
  void LoadSceneImmediate(int build_index);
  // Loads a layout file as the active scene now; for tests and demo scenes.
  void LoadSceneFile(const std::filesystem::path& file);
  int activeSceneIndex() const { return active_scene_; }
  const std::string& activeSceneName() const { return active_scene_name_; }
  int pendingScene() const { return pending_scene_; }
  int sceneLoads() const { return scene_loads_; }

  // --- application ---
  void SetPaused(bool paused);
  bool paused() const { return paused_; }
  void Quit();
  bool quitRequested() const { return quit_; }
  // Asks the asset caches to drop what nothing refers to; a garbage collection. Both are
  // cheap here, but every place that asks for them still does.
  void ReleaseUnusedAssets();
  void CollectGarbage();
  Notification<> onReleaseUnusedAssets;
  int releaseCount() const { return release_count_; }
  int collectCount() const { return collect_count_; }

  // The scene tree as JSON: names, tags, shown, positions and every component's fields.
  nlohmann::json Dump() const;

  // --- used by GameObject, Component and Transform ---
  std::vector<Transform*>& RootTransforms(GameObject* object);
  void AddRoot(Transform* t);
  void RemoveRoot(Transform* t);
  bool IsRoot(const Transform* t) const;
  void OnShownMaybeChanged(GameObject* object, bool was_shown);
  void RefreshLive(GameObject* object);
  void Register(Component* c);
  void AwakeAndEnable(const std::vector<GameObject*>& created);
  void AwakeAndEnable(Component* c);

 private:
  void RunPhysics();
  void RunStarts();
  void RunUpdates();
  void RunDestroys();
  void RunSceneLoad();
  void DestroyNow(GameObject* object);
  void DestroyComponentNow(Component* c);
  void SetLive(Component* c, bool live);
  void CollectSubtree(GameObject* go, std::vector<GameObject*>& out) const;
  template <class P>
  GameObject* FindFirstShown(P accept) const;
  void Compact();

  Time time_;
  Scheduler scheduler_;
  Timers timers_;
  Tweens tweens_;
  Input input_;

  // Removed roots leave a null slot, so that removing many is not quadratic; roots()
  // closes the gaps before anyone sees the list.
  mutable std::vector<Transform*> roots_;
  static inline std::uint64_t hierarchy_revision_ = 0;
  mutable bool roots_dirty_ = false;
  void CompactRoots() const;
  // Components in creation order; a destroyed one leaves a null slot until Compact, so a
  // pass over the list is never disturbed by what its hooks destroy.
  struct ComponentList {
    std::vector<Component*> items;
    bool dirty = false;
    void Add(Component* c, std::size_t Component::*slot);
    void Remove(Component* c, std::size_t Component::*slot);
    void Compact(std::size_t Component::*slot);
  };
  ComponentList components_;  // every registered component
  ComponentList updating_;    // those whose class has a per-frame hook
  ComponentList stepping_;    // those whose class has a physics-step hook
  // By id: a component destroyed before its start is simply not found.
  std::vector<ObjectId> pending_start_;
  std::vector<ObjectId> destroy_queue_;

  int active_scene_ = -1;
  std::string active_scene_name_;
  int pending_scene_ = -1;
  int scene_loads_ = 0;
  bool paused_ = false;
  bool quit_ = false;
  int release_count_ = 0;
  int collect_count_ = 0;
  World* previous_ = nullptr;
};

}  // namespace engine
