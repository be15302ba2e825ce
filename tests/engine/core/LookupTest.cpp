// Finding components by class (bases and interfaces included) and the per-frame and
// physics-step hooks reaching exactly the components that have them, in creation order.

#include "CoreTestSupport.h"

namespace engine::test {
namespace {

// An abstract base nobody registers, two classes of it, an interface beside the component
// line, and a class without hooks.
class Shape : public Component {
 public:
  virtual int Corners() const = 0;
};
class Square : public Shape {
 public:
  int Corners() const override { return 4; }
};
class Triangle : public Shape {
 public:
  int Corners() const override { return 3; }
};
class Clickable {
 public:
  virtual ~Clickable() = default;
};
class Clicker : public Component, public Clickable {};
class Inert : public Component {};

// Hooks declared private, and hooks that only a base declares.
class PrivateHooks : public Component {
 private:
  void Update() override { Trace().push_back(gameObject()->name + ".Update"); }
  void FixedUpdate() override { Trace().push_back(gameObject()->name + ".FixedUpdate"); }
};
class Hooked : public Component {
 public:
  std::function<void()> on_update;
  void Update() override {
    Trace().push_back(gameObject()->name + ".Update");
    if (on_update) on_update();
  }
};
class InheritsHooks : public Hooked {};

TEST_F(CoreTest, LookUpByClassFindsDerivedClassesAndInterfacesInOrder) {
  GameObject* go = world.CreateGameObject("shapes");
  auto* inert = go->AddComponent<Inert>();
  auto* triangle = go->AddComponent<Triangle>();
  auto* clicker = go->AddComponent<Clicker>();
  auto* square = go->AddComponent<Square>();
  GameObject* child = world.CreateGameObject("child", &go->transform());
  child->AddComponent<Inert>();
  GameObject* other = world.CreateGameObject("other");
  other->AddComponent<Clicker>();

  for (int round = 0; round < 2; ++round) {  // the second round answers from what was learnt
    EXPECT_EQ(go->GetComponent<Shape>(), triangle);
    EXPECT_EQ(go->GetComponents<Shape>(), (std::vector<Shape*>{triangle, square}));
    EXPECT_EQ(go->GetComponent<Square>(), square);
    EXPECT_EQ(go->GetComponent<Component>(), inert);
    EXPECT_EQ(go->GetComponents<Component>().size(), 4u);
    EXPECT_EQ(go->GetComponent<Clickable>(), static_cast<Clickable*>(clicker));
    EXPECT_EQ(other->GetComponent<Shape>(), nullptr);
    EXPECT_EQ(other->GetComponent<Inert>(), nullptr);
    EXPECT_EQ(child->GetComponentInParent<Square>(), square);
    EXPECT_EQ(go->GetComponentsInChildren<Inert>().size(), 2u);
    EXPECT_EQ(triangle->GetComponent<Square>()->Corners(), 4);
  }

  Ref<Shape> shape = square;
  Ref<Component> any = square;
  EXPECT_EQ(shape.get(), square);
  EXPECT_EQ(any.get(), square);
  world.Destroy(square);
  Run(1);
  EXPECT_FALSE(shape);
  EXPECT_FALSE(any);
  EXPECT_EQ(go->GetComponents<Shape>(), (std::vector<Shape*>{triangle}));
}

TEST_F(CoreTest, FrameHooksReachEveryComponentThatHasThemInCreationOrder) {
  GameObject* a = world.CreateGameObject("a");
  a->AddComponent<PrivateHooks>();
  world.CreateGameObject("b")->AddComponent<Inert>();
  auto* c = world.CreateGameObject("c")->AddComponent<InheritsHooks>();
  GameObject* d = world.CreateGameObject("d");
  d->AddComponent<Square>();
  d->AddComponent<Hooked>();
  EXPECT_FALSE(TypeRegistry::Get<Inert>().updates);
  EXPECT_FALSE(TypeRegistry::Get<Square>().fixed_updates);
  EXPECT_TRUE(TypeRegistry::Get<PrivateHooks>().fixed_updates);
  EXPECT_TRUE(TypeRegistry::Get<InheritsHooks>().updates);
  EXPECT_FALSE(TypeRegistry::Get<InheritsHooks>().fixed_updates);
  Run(1);
  Trace().clear();
  world.Step(0.02);  // one physics step a frame from here on
  EXPECT_EQ(Trace(),
            (std::vector<std::string>{"a.FixedUpdate", "a.Update", "c.Update", "d.Update"}));
  Trace().clear();

  // During c's hook d is destroyed (no hook this frame) and e is added (updated from the
  // next frame, after its start); then a is hidden for a frame and f is added.
  c->on_update = [&] {
    World& w = World::Current();
    w.Destroy(d);
    w.CreateGameObject("e")->AddComponent<Hooked>();
    c->on_update = nullptr;
  };
  world.Step(0.02);
  a->SetActive(false);
  world.Step(0.02);
  world.CreateGameObject("f")->AddComponent<PrivateHooks>();
  a->SetActive(true);
  world.Step(0.02);
  world.Step(0.02);
  EXPECT_EQ(Trace(), (std::vector<std::string>{
                         "a.FixedUpdate", "a.Update", "c.Update",              // d destroyed
                         "c.Update", "e.Update",                               // a hidden
                         "a.FixedUpdate", "a.Update", "c.Update", "e.Update",  // f starts
                         "f.Update", "a.FixedUpdate", "f.FixedUpdate", "a.Update", "c.Update",
                         "e.Update", "f.Update"}));
}

}  // namespace
}  // namespace engine::test
