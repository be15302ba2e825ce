/*
 * Checks how window shapes and SDL events reach the engine. The Screen tests drive its size,
 * orientation and resize callbacks directly; the EventPump tests build SDL_Event values by hand,
 * pass them to Handle and read the effect on the World's input and pause state or on the
 * UiPointer. Screen is used through static calls, so its state is shared by the tests and each one
 * resets it before use. The pointer tests call Update between handling an event and reading the
 * pointer.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <tuple>
#include <utility>
#include <vector>

#include "engine/app/EventPump.h"
#include "engine/app/Screen.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/ui/UiPointer.h"

namespace engine::app {
namespace {

TEST(ScreenTest, LandscapeTurnsATallScreenAndTellsTheWindow) {
  SetStderrLogging(false);
  Screen::Reset();
  Screen::SetSize(1080, 1920);
  std::vector<std::pair<int, int>> sizes;
  // The listener refers to a local vector, so it must not be called once this test has returned.
  Screen::onResize().Add([&](int w, int h) { sizes.push_back({w, h}); });
  Screen::SetOrientation(ScreenOrientation::kLandscapeLeft);
  EXPECT_EQ(Screen::width(), 1920);
  EXPECT_EQ(Screen::height(), 1080);
  Screen::SetOrientation(ScreenOrientation::kLandscapeRight);  // already wide: no change
  Screen::SetOrientation(ScreenOrientation::kPortrait);
  // Three orientation calls, two callbacks: the second landscape request finds the screen at
  // 1920x1080 and reports nothing, then portrait swaps the sides back.
  EXPECT_EQ(sizes, (std::vector<std::pair<int, int>>{{1920, 1080}, {1080, 1920}}));
  LogCapture log;
  Screen::SetSleepTimeout(Screen::kNeverSleep);
  EXPECT_EQ(Screen::sleepTimeout(), Screen::kNeverSleep);
  EXPECT_TRUE(log.Contains("never sleep"));
  Screen::SetSize(0, 10);  // ignored
  // 1080 is the width the portrait turn left; a call with a zero side changes nothing.
  EXPECT_EQ(Screen::width(), 1080);
  Screen::Reset();
}

TEST(ScreenTest, TheScreenFollowsTheWindowUnlessTheModuleFixedTheOtherOrientation) {
  SetStderrLogging(false);
  Screen::Reset();
  Screen::SetSize(1280, 720);
  std::vector<std::pair<int, int>> sizes;
  std::vector<bool> from_window;
  // The flag is read inside the callback, because it describes the resize being reported at that
  // moment.
  Screen::onResize().Add([&](int w, int h) {
    sizes.push_back({w, h});
    from_window.push_back(Screen::followingWindow());
  });
  struct Step {
    int window_width, window_height;
    int width, height;  // the screen afterwards
  };
  // Nothing fixed yet: every shape is taken as it is.
  for (const Step& s :
       {Step{2340, 1080, 2340, 1080}, Step{1080, 2340, 1080, 2340}, Step{1080, 2340, 1080, 2340}}) {
    Screen::FollowWindow(s.window_width, s.window_height);
    EXPECT_EQ(std::pair(Screen::width(), Screen::height()), std::pair(s.width, s.height));
  }
  // The third step repeats 1080x2340, so there is no change and no third callback.
  EXPECT_EQ(sizes, (std::vector<std::pair<int, int>>{{2340, 1080}, {1080, 2340}}));
  EXPECT_EQ(from_window, (std::vector<bool>{true, true}));
  // The module fixes landscape (the turn asks the window to follow), then a tall window
  // keeps a wide screen.
  Screen::SetOrientation(ScreenOrientation::kLandscapeLeft);
  // The screen stood at 1080x2340, so the landscape request turned it, and that resize did not
  // come from FollowWindow.
  EXPECT_EQ(from_window.back(), false);
  // With landscape fixed, a tall window has its sides swapped, so 900x1600 gives 1600x900.
  // 1920x1080 is wide already, and a square is the same either way.
  for (const Step& s : {Step{1080, 2340, 2340, 1080}, Step{900, 1600, 1600, 900},
                        Step{1920, 1080, 1920, 1080}, Step{800, 800, 800, 800}}) {
    Screen::FollowWindow(s.window_width, s.window_height);
    EXPECT_EQ(std::pair(Screen::width(), Screen::height()), std::pair(s.width, s.height))
        << s.window_width << "x" << s.window_height;
  }
  // Auto rotation lifts the fixed orientation: the tall window that gave 2340x1080 above is now
  // taken as it is.
  Screen::SetOrientation(ScreenOrientation::kAutoRotation);
  Screen::FollowWindow(1080, 2340);
  EXPECT_EQ(std::pair(Screen::width(), Screen::height()), std::pair(1080, 2340));
  Screen::Reset();
}

// Keeps every call in order, so a repeated pause shows up, which world.paused() alone would hide.
class PauseProbe : public Component {
 public:
  std::vector<bool> calls;
  void OnApplicationPause(bool paused) override { calls.push_back(paused); }
};

class EventPumpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetStderrLogging(false);
    Screen::Reset();
    Screen::SetSize(1280, 720);
  }
  // The event is zeroed first, so fields not set here are 0. In the tests Key::kBack still means
  // the engine's type, since a name before :: skips functions such as this one.
  static SDL_Event Key(Uint32 type, SDL_Keycode sym, bool repeat = false) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    e.key.repeat = repeat ? 1 : 0;
    return e;
  }
  static SDL_Event Window(Uint8 event, int a = 0, int b = 0) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    e.window.data1 = a;
    e.window.data2 = b;
    return e;
  }
  // Members are built in the order they are declared. The pump is given the other two, so it must
  // stay last.
  World world;
  ui::UiPointer pointer;
  EventPump pump{world, &pointer};
};

TEST_F(EventPumpTest, EscapeAndTheBackKeyAreBackAndAAndDAreHeld) {
  pump.Handle(Key(SDL_KEYDOWN, SDLK_ESCAPE));
  pump.Handle(Key(SDL_KEYDOWN, SDLK_a));
  EXPECT_TRUE(world.input().GetKeyDown(Key::kBack));
  EXPECT_TRUE(world.input().GetKey(Key::kA));
  // The step ends the frame in which A went down. GetKeyDown reports only that frame, while GetKey
  // holds until the key is released.
  world.Step(0.016);
  pump.Handle(Key(SDL_KEYDOWN, SDLK_a, true));  // key repeat: still held, not down again
  EXPECT_FALSE(world.input().GetKeyDown(Key::kA));
  EXPECT_TRUE(world.input().GetKey(Key::kA));
  pump.Handle(Key(SDL_KEYUP, SDLK_a));
  pump.Handle(Key(SDL_KEYUP, SDLK_ESCAPE));
  EXPECT_FALSE(world.input().GetKey(Key::kA));
  pump.Handle(Key(SDL_KEYDOWN, SDLK_AC_BACK));
  pump.Handle(Key(SDL_KEYDOWN, SDLK_d));
  EXPECT_TRUE(world.input().GetKey(Key::kBack));
  EXPECT_TRUE(world.input().GetKey(Key::kD));
  pump.Handle(Key(SDL_KEYDOWN, SDLK_q));  // not one of ours
}

TEST_F(EventPumpTest, FocusAndMinimisePauseAndResumeOnce) {
  auto* probe = world.CreateGameObject("Probe")->AddComponent<PauseProbe>();
  pump.Handle(Window(SDL_WINDOWEVENT_FOCUS_LOST));
  pump.Handle(Window(SDL_WINDOWEVENT_MINIMIZED));
  EXPECT_TRUE(world.paused());
  pump.Handle(Window(SDL_WINDOWEVENT_RESTORED));
  pump.Handle(Window(SDL_WINDOWEVENT_FOCUS_GAINED));
  EXPECT_FALSE(world.paused());
  // Two events that pause are followed by two that resume, yet the component hears of each change
  // once.
  EXPECT_EQ(probe->calls, (std::vector<bool>{true, false}));
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  pump.Handle(quit);
  EXPECT_TRUE(world.quitRequested());
}

TEST_F(EventPumpTest, MousePointsAreScreenPixelsFromTheBottomLeft) {
  // The window shows the 1280x720 screen at half size.
  pump.SetWindowSize(640, 360);
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  // The scale is 1280 / 640 = 2, so x is 100 * 2 = 200. SDL counts y from the top: 60 * 2 = 120
  // rows down is 720 - 120 = 600 from the bottom.
  e.motion.x = 100;
  e.motion.y = 60;
  pump.Handle(e);
  pointer.Update(world, 1280, 720);
  EXPECT_FLOAT_EQ(pointer.position().x, 200);
  EXPECT_FLOAT_EQ(pointer.position().y, 720 - 120);
  e = {};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = 10;
  e.button.y = 10;
  pump.Handle(e);
  pointer.Update(world, 1280, 720);
  EXPECT_TRUE(pointer.down());
  // Only the type changes; the button and the point stay those of the press.
  e.type = SDL_MOUSEBUTTONUP;
  pump.Handle(e);
  pointer.Update(world, 1280, 720);
  EXPECT_FALSE(pointer.down());
}

TEST_F(EventPumpTest, APointerInALetterboxedWindowHitsThePictureItShows) {
  // A wide screen in a tall window: shown 1080x498 from window row 921.
  Screen::SetSize(2340, 1080);
  // The scale is 1080 / 2340, about 0.46, so the picture is about 498 rows high with (2340 - 498)
  // / 2 = 921 rows above it. Window row 921 is thus the screen's top, y 1080, and row 1419 its
  // bottom, y 0.
  pump.SetWindowSize(1080, 2340);
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  for (const auto& [x, y, screen_x, screen_y] :
       {std::tuple{540, 1170, 1170.0f, 540.0f}, std::tuple{0, 921, 0.0f, 1080.0f},
        std::tuple{1080, 1419, 2340.0f, 0.0f}}) {
    e.motion.x = x;
    e.motion.y = y;
    pump.Handle(e);
    pointer.Update(world, 2340, 1080);
    // One window pixel covers about 2.2 screen pixels, so whole window rows cannot hit the edges
    // exactly.
    EXPECT_NEAR(pointer.position().x, screen_x, 3) << x << "," << y;
    EXPECT_NEAR(pointer.position().y, screen_y, 3) << x << "," << y;
  }
}

}  // namespace
}  // namespace engine::app
