// Shown-ness through parents, enable and disable hooks on hierarchy changes, finding, the
// transform's world and local values, and deferred destroys.

#include <cmath>

#include "CoreTestSupport.h"
#include "engine/core/ShownComponents.h"
#include "engine/core/Tween.h"

namespace engine::test {
namespace {

// Each axis is compared with an absolute tolerance of 1e-4, since positions that went through a
// turn and a scale come back with rounding error rather than exact zeros.
void ExpectNear(Vec3 a, Vec3 b) {
  EXPECT_NEAR(a.x, b.x, 1e-4f);
  EXPECT_NEAR(a.y, b.y, 1e-4f);
  EXPECT_NEAR(a.z, b.z, 1e-4f);
}

TEST_F(CoreTest, ShownOnlyWhenEveryParentIsActive) {
  GameObject* a = world.CreateGameObject("a");
  GameObject* b = world.CreateGameObject("b", &a->transform());
  GameObject* c = MakeProbe("c", &b->transform());
  // Clearing here drops whatever building the objects logged, so the list at the end holds only
  // hooks caused by the SetActive calls.
  Trace().clear();

  b->SetActive(false);
  EXPECT_TRUE(a->activeInHierarchy());
  EXPECT_FALSE(b->activeInHierarchy());
  EXPECT_FALSE(c->activeInHierarchy());
  EXPECT_TRUE(c->activeSelf());
  // c is already hidden through b, so hiding a changes nothing for it and must not log a second
  // OnDisable.
  a->SetActive(false);
  b->SetActive(true);  // still hidden by a: no hook
  EXPECT_FALSE(c->activeInHierarchy());
  a->SetActive(true);
  EXPECT_TRUE(c->activeInHierarchy());
  // Four SetActive calls, but c's shown state flips only twice: off with the first call and on
  // with the last.
  EXPECT_EQ(Trace(), (std::vector<std::string>{"c.OnDisable", "c.OnEnable"}));
}

TEST_F(CoreTest, SetParentUnderHiddenParentDisablesAndBackEnables) {
  GameObject* hidden = world.CreateGameObject("hidden");
  hidden->SetActive(false);
  GameObject* p = MakeProbe("p");
  Trace().clear();

  // No SetActive call is made on p: the disable hook has to come from the new parent's state
  // alone.
  p->transform().SetParent(&hidden->transform());
  EXPECT_FALSE(p->activeInHierarchy());
  p->transform().SetParent(nullptr);
  EXPECT_TRUE(p->activeInHierarchy());
  EXPECT_TRUE(world.IsRoot(&p->transform()));
  EXPECT_EQ(Trace(), (std::vector<std::string>{"p.OnDisable", "p.OnEnable"}));

  // A parent that would make a cycle is refused.
  GameObject* child = world.CreateGameObject("child", &p->transform());
  // p is already the parent of child, so accepting this would close a loop. The refusal must leave
  // both links as they were, which the two checks below confirm.
  p->transform().SetParent(&child->transform());
  EXPECT_EQ(p->transform().parent(), nullptr);
  EXPECT_EQ(child->transform().parent(), &p->transform());
}

// A list kept across frames sees every change of the hierarchy made since it was last
// asked for, as a fresh walk would, also when several come between two asks.
TEST_F(CoreTest, KeptShownComponentsFollowEveryChange) {
  GameObject* a = MakeProbe("a");
  GameObject* b = MakeProbe("b", &a->transform());
  GameObject* c = MakeProbe("c");
  GameObject* plain = world.CreateGameObject("plain");
  // This one instance lives through all the steps and so may carry something over from earlier
  // asks; fresh() builds a new one per call and has nothing to carry over.
  ShownComponents<Probe> kept;
  auto fresh = [&] { return ShownComponents<Probe>().Of(world); };
  // Each name is followed by a space, the last one too, so the expected strings end in a space.
  auto names = [](const std::vector<Probe*>& list) {
    std::string out;
    for (Probe* p : list) out += p->gameObject()->name + " ";
    return out;
  };
  ASSERT_EQ(names(kept.Of(world)), "a b c ");

  // The steps share one world and build on each other, so they can't be reordered or removed
  // alone. The order is parents before children, roots in turn: moving c under b leaves the list
  // as it was, while moving b to the roots puts it and c last, after plain and d.
  const struct {
    const char* change;
    std::function<void()> make;
    const char* expected;
  } cases[] = {
      {"an object added", [&] { MakeProbe("d", &plain->transform()); }, "a b c d "},
      {"a component added", [&] { plain->AddComponent<Probe>(); }, "a b c plain d "},
      {"reparented", [&] { c->transform().SetParent(&b->transform()); }, "a b c plain d "},
      {"moved to the roots", [&] { b->transform().SetParent(nullptr); }, "a plain d b c "},
      {"hidden", [&] { b->SetActive(false); }, "a plain d "},
      {"shown", [&] { b->SetActive(true); }, "a plain d b c "},
      {"hidden and shown, the same frame",
       [&] {
         // a ends up as it began and only plain's change lasts, which also takes d away. b and c
         // are no longer under a by now, so they stay listed throughout.
         a->SetActive(false);
         plain->SetActive(false);
         a->SetActive(true);
       },
       "a b c "},
      {"destroyed, until the end of the frame", [&] { world.Destroy(c); }, "a b "},
      {"destroyed at the end of the frame", [&] { Run(1); }, "a b "},
      {"destroyed now", [&] { world.DestroyImmediate(a); }, "b "},
      {"a component destroyed",
       [&] {
         // Only the Probe goes here, not b itself, so b drops out of the list while plain and d
         // return in the same step.
         world.Destroy(b->GetComponent<Probe>());
         plain->SetActive(true);
         Run(1);
       },
       "plain d "},
  };
  for (const auto& step : cases) {
    step.make();
    EXPECT_EQ(names(kept.Of(world)), step.expected) << step.change;
    // Asks a second time with no change in between, and compares pointers, which the joined names
    // can't do.
    EXPECT_EQ(kept.Of(world), fresh()) << step.change;
  }
}

TEST_F(CoreTest, FindLooksOnlyAmongShownObjects) {
  GameObject* root = world.CreateGameObject("Root");
  GameObject* panel = world.CreateGameObject("Panel", &root->transform());
  GameObject* item = world.CreateGameObject("Item", &panel->transform());
  item->tag = "Player";
  GameObject* other = world.CreateGameObject("Other");
  other->tag = "Player";

  EXPECT_EQ(world.Find("Item"), item);
  EXPECT_EQ(world.Find("Root/Panel/Item"), item);
  // Both item and other carry the tag; the single lookup gives item, the plural one gives both.
  EXPECT_EQ(world.FindWithTag("Player"), item);
  EXPECT_EQ(world.FindGameObjectsWithTag("Player").size(), 2u);

  // Item's own active flag is untouched; it becomes unfindable only through its parent.
  panel->SetActive(false);
  EXPECT_EQ(world.Find("Item"), nullptr);
  EXPECT_EQ(world.Find("Root/Panel/Item"), nullptr);
  EXPECT_EQ(world.Find("Panel"), nullptr);
  EXPECT_EQ(world.FindWithTag("Player"), other);
  EXPECT_EQ(world.FindGameObjectsWithTag("Player"), (std::vector<GameObject*>{other}));
  EXPECT_EQ(world.FindAnyByPath("Root/Panel/Item"), item);  // the runner's view sees all
  // Root exists and is shown, but a path that matches only in part gives null, not the deepest
  // match.
  EXPECT_EQ(world.Find("Root/Missing"), nullptr);
  EXPECT_EQ(world.FindWithTag("Nobody"), nullptr);
}

TEST_F(CoreTest, SetParentKeepsWorldPlaceOrLocalValues) {
  GameObject* parent = world.CreateGameObject("parent");
  parent->transform().localPosition = {10, 0, 0};
  parent->transform().SetLocalEulerAngles({0, 90, 0});
  parent->transform().localScale = {2, 2, 2};

  GameObject* keeps = world.CreateGameObject("keeps");
  keeps->transform().localPosition = {1, 2, 3};
  keeps->transform().SetParent(&parent->transform(), true);
  ExpectNear(keeps->transform().position(), {1, 2, 3});
  ExpectNear(keeps->transform().lossyScale(), {1, 1, 1});
  // The parent scales by 2, so a local scale of 0.5 is what keeps the world scale at 1.
  ExpectNear(keeps->transform().localScale, {0.5f, 0.5f, 0.5f});
  // Back to the root it keeps its place and its local values become world values.
  keeps->transform().SetParent(nullptr, true);
  ExpectNear(keeps->transform().localPosition, {1, 2, 3});

  GameObject* moves = world.CreateGameObject("moves");
  moves->transform().localPosition = {1, 0, 0};
  moves->transform().SetParent(&parent->transform(), false);
  ExpectNear(moves->transform().localPosition, {1, 0, 0});
  // Scaled by 2 and turned 90 degrees about y: local +x lands at world -z.
  ExpectNear(moves->transform().position(), {10, 0, -2});
  ExpectNear(moves->transform().InverseTransformPoint({10, 0, -2}), {0, 0, 0});
  // The parent's inverse takes the world place back to the child's local position, while the
  // child's own inverse, above, gives the origin.
  ExpectNear(parent->transform().InverseTransformPoint(moves->transform().position()), {1, 0, 0});

  moves->transform().SetPosition({0, 0, 0});
  ExpectNear(moves->transform().position(), {0, 0, 0});
  // The world origin is (-10, 0, 0) from the parent. Under the 90 degree turn local +z points
  // along world +x, so the offset lies along local -z, and dividing 10 by the scale of 2 gives -5.
  ExpectNear(moves->transform().localPosition, {0, 0, -5});
}

TEST_F(CoreTest, DestroyIsDeferredToTheEndOfTheFrame) {
  GameObject* root = MakeProbe("root");
  root->tag = "Doomed";
  GameObject* child = MakeProbe("child", &root->transform());
  Ref<GameObject> root_ref = root;
  Ref<Probe> child_probe = child->GetComponent<Probe>();
  // A whole frame passes before the trace is cleared, so the final list holds only what follows
  // Destroy.
  Run(1);
  Trace().clear();

  world.Destroy(root);
  // Not found any more, but nothing has gone yet.
  EXPECT_EQ(world.Find("root"), nullptr);
  EXPECT_EQ(world.Find("child"), nullptr);
  EXPECT_EQ(world.FindWithTag("Doomed"), nullptr);
  EXPECT_TRUE(root_ref);
  EXPECT_TRUE(Trace().empty());

  Run(1);
  EXPECT_FALSE(root_ref);
  // Only root was passed to Destroy; the child's probe is gone because the whole subtree goes with
  // it.
  EXPECT_FALSE(child_probe);
  EXPECT_EQ(root_ref, nullptr);
  EXPECT_TRUE(world.roots().empty());
  // Every disable hook of the tree, then every destroy hook; no more frames after Destroy.
  EXPECT_EQ(Trace(), (std::vector<std::string>{"root.OnDisable", "child.OnDisable",
                                               "root.OnDestroy", "child.OnDestroy"}));
}

TEST_F(CoreTest, DestroyingAComponentLeavesItsObject) {
  GameObject* go = MakeProbe("go");
  Ref<Probe> probe = go->GetComponent<Probe>();
  Run(1);
  world.Destroy(probe.get());
  // A single component is deferred like an object: its Ref holds until the frame ends.
  EXPECT_TRUE(probe);
  Run(1);
  EXPECT_FALSE(probe);
  EXPECT_EQ(go->GetComponent<Probe>(), nullptr);
  EXPECT_EQ(world.Find("go"), go);
  EXPECT_EQ(Trace().back(), "go.OnDestroy");
}

TEST_F(CoreTest, DestroyEndsTasksTimersAndTweensOfTheDestroyed) {
  GameObject* go = MakeProbe("go");
  GameObject* child = world.CreateGameObject("child", &go->transform());
  auto* probe = go->GetComponent<Probe>();
  int task_steps = 0;
  int timer_calls = 0;
  // The lambda needs a name because a coroutine reaches its captures through the lambda object,
  // which must outlive the task. The loop has no exit of its own, so done() below can only come
  // from the destroy.
  auto loop = [&]() -> Task {
    for (;;) {
      ++task_steps;
      co_await NextFrame();
    }
  };
  TaskHandle task = probe->StartTask(loop());
  probe->InvokeRepeating([&] { ++timer_calls; }, 0, 0.02f);
  // The tween runs on the child, which is never destroyed directly, so its end shows that
  // destroying go reaches work tied to its descendants.
  TweenHandle tween = TweenScaleX(child->transform(), 5, 10).SetLoops(-1);
  Run(2);
  // Without proof that all three were running, the unchanged counts below would pass for work that
  // never started.
  ASSERT_GT(task_steps, 0);
  ASSERT_GT(timer_calls, 0);
  ASSERT_TRUE(tween.IsActive());

  world.Destroy(go);
  Run(1);  // the frame of the destroy still runs them; they stop after it
  int steps = task_steps, calls = timer_calls;
  Run(3);
  EXPECT_EQ(task_steps, steps);
  EXPECT_EQ(timer_calls, calls);
  EXPECT_TRUE(task.done());
  EXPECT_FALSE(tween.IsActive());
  // Stopped work must also leave its lists, not just stay idle in them.
  EXPECT_EQ(world.scheduler().size(), 0u);
  EXPECT_EQ(world.timers().size(), 0u);
  EXPECT_EQ(world.tweens().size(), 0u);
}

TEST_F(CoreTest, DestroyHookMayDestroyMoreInTheSamePass) {
  GameObject* first = MakeProbe("first");
  GameObject* second = MakeProbe("second");
  Ref<GameObject> second_ref = second;
  first->GetComponent<Probe>()->on_update = [&] { world.Destroy(first); };
  struct Chain : Component {
    Ref<GameObject> next;
    // A local struct can't use the fixture's world member, so it goes through World::Current().
    void OnDestroy() override { World::Current().Destroy(next.get()); }
  };
  first->AddComponent<Chain>()->next = second;
  // One frame has to do it all: the update hook destroys first, first's OnDestroy asks for second
  // during the end-of-frame pass, and second must go before that pass ends.
  Run(1);
  EXPECT_FALSE(second_ref);
  EXPECT_TRUE(world.roots().empty());
}

}  // namespace
}  // namespace engine::test
