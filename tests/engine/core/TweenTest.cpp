// Tweens of transform values and plain floats, easings, loops and completion.

#include <cmath>

#include "CoreTestSupport.h"
#include "engine/core/Easing.h"
#include "engine/core/Tween.h"

namespace engine::test {
namespace {

// Checks that tweens move transform values and plain floats to their targets along the right path
// and at the right time. Each tween is tied to an object or component, reads its start value
// through a getter and writes progress through a setter as frames run. Tests mostly use linear
// easing and half-length frames, so the expected middle value can be worked out by hand. The
// easing curves are also tested alone, without a world.
void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

// The angle between two orientations, in degrees (float acos near 1 limits this to about
// 0.05 degrees, so tests compare with 0.1).
float AngleBetween(Quat a, Quat b) {
  // A quaternion and its negative describe the same orientation, so the sign of the dot product is
  // dropped.
  float d = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
  // The dot product is the cosine of half the angle, hence the factor 2. Rounding can push it just
  // above 1, where acos gives NaN, so it is capped.
  return 2 * std::acos(std::min(1.0f, d)) * kRad2Deg;
}

class TweenTest : public CoreTest {
 protected:
  GameObject* go = world.CreateGameObject("target");
  // This must stay below the object's declaration, because members are initialised in the order
  // they are declared.
  Transform& t = go->transform();
};

TEST_F(TweenTest, EachTransformHelperReachesItsEndValue) {
  struct Case {
    const char* name;
    std::function<void(Transform&)> start;
    Vec3 scale;
    Vec3 euler;
  };
  const Case cases[] = {
      {"scale x", [](Transform& t) { TweenScaleX(t, 2, 0.5f); }, {2, 1, 1}, {0, 0, 0}},
      {"scale y", [](Transform& t) { TweenScaleY(t, 3, 0.5f); }, {1, 3, 1}, {0, 0, 0}},
      {"scale z", [](Transform& t) { TweenScaleZ(t, 0, 0.5f); }, {1, 1, 0}, {0, 0, 0}},
      {"uniform", [](Transform& t) { TweenScale(t, 4, 0.5f); }, {4, 4, 4}, {0, 0, 0}},
      {"euler",
       [](Transform& t) {
         TweenLocalRotate(t, {0, 90, 0}, 0.5f);
       },
       {1, 1, 1},
       {0, 90, 0}},
      {"shortest",
       [](Transform& t) {
         TweenLocalRotate(t, {30, 0, 45}, 0.5f, RotateMode::kShortest);
       },
       {1, 1, 1},
       {30, 0, 45}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one target, so each must start from the same scale and rotation.
    t.localScale = {1, 1, 1};
    t.localRotation = Quat::Identity();
    c.start(t);
    Run(40);
    ExpectNear(t.localScale, c.scale);
    // Orientations are compared rather than Euler numbers, since different triples can describe
    // the same rotation.
    EXPECT_LT(AngleBetween(t.localRotation, Quat::Euler(c.euler)), 0.1f);
    EXPECT_EQ(world.tweens().size(), 0u);
  }
}

TEST_F(TweenTest, UniformScaleStartsFromEachAxisOwnValue) {
  t.localScale = {1, 2, 3};
  TweenScale(t, 5, 1).SetEase(Ease::kLinear);
  Run(1, 0.5);
  // Each axis covers half of its own distance to 5: 1 becomes 3, 2 becomes 3.5 and 3 becomes 4.
  ExpectNear(t.localScale, {3, 3.5f, 4});
  TweenLocalMoveX(t, 8, 1).SetEase(Ease::kLinear);
  // Set after the tween is made but before its first frame, this is still taken as the start: half
  // way from 4 to 8 is 6.
  t.localPosition = {4, 1, 1};
  Run(1, 0.5);
  ExpectNear(t.localPosition, {6, 1, 1});
}

TEST_F(TweenTest, RotationModesTakeTheirOwnPath) {
  // Euler angles as given: 0 -> 360 about z is a full turn, half a turn half way.
  TweenLocalRotate(t, {0, 0, 360}, 1).SetEase(Ease::kLinear);
  Run(1, 0.5);
  EXPECT_LT(AngleBetween(t.localRotation, Quat::Euler({0, 0, 180})), 0.1f);
  Run(1, 0.5);
  EXPECT_LT(AngleBetween(t.localRotation, Quat::Identity()), 0.1f);

  // The shortest arc from 0 to 360 is no turn at all.
  TweenLocalRotate(t, {0, 0, 360}, 1, RotateMode::kShortest).SetEase(Ease::kLinear);
  Run(1, 0.5);
  EXPECT_LT(AngleBetween(t.localRotation, Quat::Identity()), 0.1f);
  // This finishes the tween, so that it does not write over the rotation set next.
  Run(1, 0.5);

  // From 350 to 10 the shortest way passes 0, the Euler way passes 180.
  t.SetLocalEulerAngles({0, 0, 350});
  TweenLocalRotate(t, {0, 0, 10}, 1, RotateMode::kShortest).SetEase(Ease::kLinear);
  Run(1, 0.5);
  EXPECT_LT(AngleBetween(t.localRotation, Quat::Identity()), 0.1f);
  Run(1, 0.5);
  t.SetLocalEulerAngles({0, 0, 350});
  TweenLocalRotate(t, {0, 0, 10}, 1).SetEase(Ease::kLinear);
  Run(1, 0.5);
  // The plain way interpolates the numbers themselves, and half way from 350 to 10 is (350 + 10) /
  // 2 = 180.
  EXPECT_LT(AngleBetween(t.localRotation, Quat::Euler({0, 0, 180})), 0.1f);
}

TEST_F(TweenTest, FloatDefaultsToOutQuad) {
  float v = 0;
  world.tweens().Float(
      go->id(), [&] { return v; }, [&](float x) { v = x; }, 10, 1);
  Run(1, 0.5);
  EXPECT_NEAR(v, 7.5f, 1e-4f);  // 1 - (1 - 0.5)^2 = 0.75 of the way
  Run(1, 0.5);
  EXPECT_FLOAT_EQ(v, 10);
}

TEST_F(TweenTest, StartValueIsReadAfterTheDelay) {
  float v = 0;
  world.tweens()
      .Float(
          go->id(), [&] { return v; }, [&](float x) { v = x; }, 10, 1)
      .SetEase(Ease::kLinear)
      .SetDelay(0.5f);
  v = 2;
  Run(1, 0.25);
  EXPECT_FLOAT_EQ(v, 2);
  v = 4;  // changed while the delay runs: the tween starts from here
  Run(1, 0.25);
  // The delay ends exactly here, so the tween has made no progress yet and the value is still 4.
  EXPECT_FLOAT_EQ(v, 4);
  Run(1, 0.5);
  // Half of the one-second run covers half the distance from 4 to 10, which gives 7.
  EXPECT_FLOAT_EQ(v, 7);
}

TEST(EasingTest, NamedEasingsAtStartMiddleAndEnd) {
  struct Case {
    const char* name;
    Ease ease;
    float at_half;
  };
  const Case cases[] = {
      {"linear", Ease::kLinear, 0.5f},
      {"easeOutQuad", Ease::kOutQuad, 0.75f},
      {"easeInOutSine", Ease::kInOutSine, 0.5f},
      {"easeOutSine", Ease::kOutSine, std::sqrt(0.5f)},
      // 1 - outBounce(0.5); outBounce(0.5) = 7.5625 * (0.5 - 1.5 / 2.75)^2 + 0.75
      {"easeInBounce", Ease::kInBounce, 0.234375f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ease parsed;
    // The assertion ends the test on an unknown name, so the uninitialised result below is not
    // read in that case.
    ASSERT_TRUE(EaseFromName(c.name, &parsed));
    EXPECT_EQ(parsed, c.ease);
    EXPECT_NEAR(Evaluate(c.ease, 0), 0, 1e-6f);
    EXPECT_NEAR(Evaluate(c.ease, 0.5f), c.at_half, 1e-5f);
    EXPECT_NEAR(Evaluate(c.ease, 1), 1, 1e-6f);
    // Progress outside 0..1 is held at the ends.
    EXPECT_NEAR(Evaluate(c.ease, 2), 1, 1e-6f);
  }
  Ease e;
  // The name is also accepted without its "ease" prefix.
  EXPECT_TRUE(EaseFromName("OutQuad", &e));
  EXPECT_FALSE(EaseFromName("wobble", &e));
}

TEST_F(TweenTest, EndlessLoopRestartsFromTheStartValueAndNeverCompletes) {
  float v = 0;
  int completed = 0;
  TweenHandle h = world.tweens()
                      .Float(
                          go->id(), [&] { return v; }, [&](float x) { v = x; }, 10, 1)
                      .SetEase(Ease::kLinear)
                      .SetLoops(-1)
                      .OnComplete([&] { ++completed; });
  Run(1, 0.5);
  EXPECT_FLOAT_EQ(v, 5);
  Run(1, 0.5);
  // The frame that lands on the end of a loop shows the end value, not the start of the next loop.
  EXPECT_FLOAT_EQ(v, 10);
  Run(1, 0.25);
  EXPECT_FLOAT_EQ(v, 2.5f);  // from 0 again, not from 10
  Run(1, 1.5);
  EXPECT_FLOAT_EQ(v, 10);  // a long frame ends that loop; the rest carries into the next
  Run(1, 0.125);
  // The long frame went from 0.25 to 1.75 and left 0.75 over. Adding 0.125 makes 0.875 of the way,
  // or 8.75.
  EXPECT_FLOAT_EQ(v, 8.75f);
  Run(100, 0.1);
  EXPECT_TRUE(h.IsActive());
  EXPECT_EQ(completed, 0);
  h.Kill();
  Run(1);
  EXPECT_FALSE(h.IsActive());
  // Kill ends the tween without calling its completion callback.
  EXPECT_EQ(completed, 0);
}

TEST_F(TweenTest, OnCompleteRunsOnceAfterTheLastLoop) {
  float v = 0;
  std::vector<float> at_completion;
  world.tweens()
      .Float(
          go->id(), [&] { return v; }, [&](float x) { v = x; }, 1, 0.2f)
      .SetLoops(3)
      .OnComplete([&] { at_completion.push_back(v); });
  Run(5, 0.1);
  // Three loops of 0.2 s take 0.6 s, and only 0.5 s has passed.
  EXPECT_TRUE(at_completion.empty());
  Run(20, 0.1);
  // The final value is written before the callback runs, so the callback reads exactly 1.
  EXPECT_EQ(at_completion, (std::vector<float>{1}));
}

TEST_F(TweenTest, CompletionMayStartTheNextTween) {
  std::vector<std::string> steps;
  TweenScaleX(t, 2, 0.1f).OnComplete([&] {
    steps.push_back("first done");
    // This adds a tween while the tweens are being advanced, so the collection must cope with
    // growing inside a callback.
    TweenScaleY(t, 3, 0.1f).OnComplete([&] { steps.push_back("second done"); });
  });
  Run(10, 0.05);
  EXPECT_EQ(steps, (std::vector<std::string>{"first done", "second done"}));
  ExpectNear(t.localScale, {2, 3, 1});
}

TEST_F(TweenTest, TweenEndsWhenItsTargetIsDestroyed) {
  int completed = 0;
  int writes = 0;
  GameObject* child = world.CreateGameObject("child", &t);
  auto* probe = MakeProbe("holder")->GetComponent<Probe>();
  TweenHandle on_object = TweenScaleX(child->transform(), 2, 1).OnComplete([&] { ++completed; });
  TweenHandle on_component =
      world.tweens()
          .Float(
              probe->id(), [] { return 0.0f; }, [&](float) { ++writes; }, 1, 1)
          .OnComplete([&] { ++completed; });
  Run(2);
  world.Destroy(go);  // the child's tween goes with its parent
  world.Destroy(probe);
  Run(1);
  // The count is taken after the frame that carries out the destruction, and it must not move from
  // here on.
  int seen = writes;
  Run(120);
  EXPECT_FALSE(on_object.IsActive());
  EXPECT_FALSE(on_component.IsActive());
  EXPECT_EQ(writes, seen);
  EXPECT_EQ(completed, 0);
  EXPECT_EQ(world.tweens().size(), 0u);
}

TEST_F(TweenTest, ThrowingSetterIsLoggedAndEndsThatTweenOnly) {
  float v = 0;
  world.tweens().Float(
      go->id(), [] { return 0.0f; }, [](float) { throw std::runtime_error("setter broke"); }, 1, 1);
  world.tweens().Float(
      go->id(), [] { return 0.0f; }, [](float) { throw 42; }, 1, 1);
  // Added after the two that throw, this one must still get its updates in the frame in which they
  // fail.
  world.tweens().Float(
      go->id(), [&] { return v; }, [&](float x) { v = x; }, 1, 0.5f);
  Run(40);
  EXPECT_FLOAT_EQ(v, 1);
  EXPECT_TRUE(log.Contains("setter broke"));
  EXPECT_EQ(world.tweens().size(), 0u);
}

}  // namespace
}  // namespace engine::test
