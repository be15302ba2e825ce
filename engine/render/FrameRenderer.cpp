// A frame on the screen: its calls described as a draw list, the list signed and compared
// with the last drawn frame's, then drawn from it whole, in part or not at all.
#include "engine/render/FrameRenderer.h"

#include <SDL.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/render/ImageCodec.h"
#include "engine/render/ScreenBounds.h"

namespace engine::render {

namespace {
FrameRenderer* g_current = nullptr;

int OnWindowEvent(void* self, SDL_Event* event) {
  // A window that was covered may have lost the picture it keeps between drawn frames.
  if (event->type == SDL_WINDOWEVENT && event->window.event == SDL_WINDOWEVENT_EXPOSED)
    static_cast<FrameRenderer*>(self)->Invalidate();
  return 0;
}

}  // namespace

FrameRenderer::~FrameRenderer() { Close(); }

FrameRenderer* FrameRenderer::Current() { return g_current; }

int FrameRenderer::AddCameraTap(std::function<void(FrameRenderer&)> tap,
                                std::function<bool()> wants) {
  camera_taps_[next_tap_] = Tap{std::move(tap), std::move(wants)};
  return next_tap_++;
}

void FrameRenderer::RemoveCameraTap(int token) { camera_taps_.erase(token); }

int FrameRenderer::AddFrameTap(std::function<void(FrameRenderer&)> tap) {
  frame_taps_[next_tap_] = Tap{std::move(tap), nullptr};
  return next_tap_++;
}

void FrameRenderer::RemoveFrameTap(int token) { frame_taps_.erase(token); }

void FrameRenderer::RunTaps(const Taps& taps) {
  if (taps.empty()) return;
  // A tap may remove itself (a recording that ends), so walk a copy.
  auto copy = taps;
  for (auto& [token, tap] : copy)
    if (tap.due) tap.run(*this);
  display_.BindScreen();
}

bool FrameRenderer::TapsDue(Taps& taps) {
  bool any = false;
  for (auto& [token, tap] : taps) {
    tap.due = !tap.wants || tap.wants();
    any = any || tap.due;
  }
  return any;
}

bool FrameRenderer::Open(const DisplayOptions& options) {
  Close();
  if (!display_.Open(options)) return false;
  renderer_ = std::make_unique<Renderer>(display_);
  text_ = std::make_unique<TextRenderer>();
  draw2d_ = std::make_unique<Draw2D>(*renderer_, *text_);
  if (!renderer_->Init() || !draw2d_->Init()) {
    Close();
    return false;
  }
  // The rasteriser's code for every drawing state is made now, not in a frame.
  display_.BindScreen();
  renderer_->shaders().Precompile(display_.width(), display_.height());
  Screen::SetSize(display_.width(), display_.height());
  // The module turning the screen resizes the window with it; a window the user resized
  // keeps its size.
  resize_token_ = Screen::onResize().Add([this](int w, int h) {
    display_.Resize(w, h, !Screen::followingWindow());
    Invalidate();
  });
  have_last_ = false;
  SDL_AddEventWatch(&OnWindowEvent, this);
  watching_ = true;
  g_current = this;
  return true;
}

void FrameRenderer::Close() {
  if (g_current == this) g_current = nullptr;
  if (watching_) SDL_DelEventWatch(&OnWindowEvent, this);
  watching_ = false;
  if (resize_token_ != 0) {
    Screen::onResize().Remove(resize_token_);
    resize_token_ = 0;
  }
  // GL objects go while the context is still there.
  ui_layer_.Release();
  throttle_.Release();
  draw2d_.reset();
  text_.reset();
  renderer_.reset();
  display_.Close();
}

bool FrameRenderer::MustDraw() {
  // Taps read the framebuffer in the middle of a frame, and the screen no longer holds the
  // last frame once something drew between frames.
  const bool camera_due = TapsDue(camera_taps_);
  const bool frame_due = TapsDue(frame_taps_);
  return !have_last_ || settle_ || camera_due || frame_due || renderer_->drawn_outside();
}

void FrameRenderer::Describe(World& world) {
  const int w = display_.width(), h = display_.height();
  list_.Clear();
  renderer_->Hold(&list_);
  world_pass_.Render(world, *renderer_);
  ui_first_command_ = list_.size();
  draw2d_->Begin();
  ui_.Render(world, *draw2d_, w, h);
  draw2d_->End();
  renderer_->Hold(nullptr);
  signature_.Begin(w, h);
  signature_.Mix(static_cast<std::uint64_t>(w) << 32 | static_cast<std::uint32_t>(h));
  signature_.Sign(list_, *text_);
  const auto& commands = list_.commands();
  ui_first_call_ = static_cast<std::size_t>(std::count_if(
      commands.begin(), commands.begin() + static_cast<std::ptrdiff_t>(ui_first_command_),
      [](const DrawCommand& c) { return c.box.has_value(); }));
}

FrameRenderer::Plan FrameRenderer::Decide(bool must) {
  Plan plan;
  const PixelRect screen{0, 0, display_.width(), display_.height()};
  const std::uint64_t ui_digest = UiLayer::Digest(signature_.calls(), ui_first_call_);
  if (!must) {
    const bool alive = FrameSignature::Alive(last_held_);
    if (signature_.value() == last_value_ && alive) {
      plan.draw = false;
      return plan;
    }
    // A picture of the last frame that is gone may have left its address to another.
    if (alive) plan.damage = signature_.Damage(last_calls_);
    // Most of the screen changed: drawn whole, without the scissor.
    if (plan.damage &&
        10LL * plan.damage->width * plan.damage->height > 7LL * screen.width * screen.height)
      plan.damage.reset();
    plan.scene_changed_whole = !plan.damage && ui_digest == last_ui_digest_;
  }
  if (ui_layer_.Holds(ui_digest, screen.width, screen.height)) {
    PixelRect area = plan.damage ? *plan.damage : screen;
    // Where the layer is opaque the screen still shows it from the last frame, which laid
    // the same layer (a frame that must be drawn is drawn whole: taps read the scene).
    if (!must && last_ui_digest_ == ui_digest) area = Intersect(area, ui_layer_.SeeThrough());
    plan.compose_at = area;
    plan.damage = area;
  }
  return plan;
}

void FrameRenderer::Play(std::size_t first, std::size_t last) {
  const std::vector<DrawCommand>& commands = list_.commands();
  for (std::size_t i = first; i < last; ++i) {
    const DrawCommand& command = commands[i];
    if (command.two_d()) {
      draw2d_->Apply(command);
    } else {
      renderer_->Apply(command);
    }
  }
}

void FrameRenderer::Draw(World& world, const Plan& plan) {
  renderer_->BeginFrame();
  renderer_->SetDamage(plan.damage);
  // A mesh that changed between cameras is in the list as it was last: the scene's calls
  // are made again, each drawn as it comes.
  if (list_.meshes_changed()) {
    world_pass_.Render(world, *renderer_);
  } else {
    Play(0, ui_first_command_);
  }
  RunTaps(camera_taps_);
  // With the kept layer the 2D calls are only signed, and the layer goes over the scene.
  if (plan.compose_at) {
    ui_layer_.Compose(*renderer_, *plan.compose_at);
  } else {
    Play(ui_first_command_, list_.size());
  }
  RunTaps(frame_taps_);
  renderer_->SetDamage(std::nullopt);
}

bool FrameRenderer::Render(World& world) {
  drew_ = false;
  if (!is_open()) return false;
  ui_layer_.Poll();
  const bool must = MustDraw();
  Describe(world);
  const Plan plan = Decide(must);
  if (plan.draw) {
    Draw(world, plan);
    KeepUiLayer(plan);
    const PixelRect screen{0, 0, display_.width(), display_.height()};
    last_area_ = plan.damage ? *plan.damage : screen;
    if (plan.damage) ++frames_in_part_;
    last_calls_.swap(signature_.calls());
    const bool changed = !have_last_ || signature_.value() != last_value_;
    settle_ = changed && signature_.uses_targets();
    have_last_ = true;
    last_value_ = signature_.value();
    last_held_.swap(signature_.held());
    drew_ = true;
    ++frames_drawn_;
  } else {
    ++frames_skipped_;
  }
  // The list holds the frame's meshes and pictures: they go when their owners let go.
  list_.Clear();
  renderer_->ForgetDrawnOutside();
  return drew_;
}

void FrameRenderer::KeepUiLayer(const Plan& plan) {
  const std::uint64_t ui_digest = UiLayer::Digest(signature_.calls(), ui_first_call_);
  whole_scene_frames_ = plan.scene_changed_whole ? whole_scene_frames_ + 1 : 0;
  const int w = display_.width(), h = display_.height();
  // A build in flight for a 2D layer that has changed since is of no use.
  if (ui_layer_.pending() && ui_layer_.pending_digest() != ui_digest) ui_layer_.Drop();
  if (!plan.compose_at && whole_scene_frames_ >= 2 && ui_digest == last_ui_digest_ &&
      !ui_layer_.Holds(ui_digest, w, h) && !ui_layer_.pending()) {
    // The frame's 2D calls drawn once more, into the layer.
    ui_layer_.Build(*renderer_, ui_digest, w, h, signature_.held(),
                    [&](const RenderTargetRef& target) {
                      draw2d_->Apply(CanvasCall{target});
                      Play(ui_first_command_ + 1, list_.size());
                    });
    display_.BindScreen();
  }
  last_ui_digest_ = ui_digest;
}

void FrameRenderer::Present() {
  if (!is_open()) return;
  // A skipped frame leaves the window showing the last one.
  if (drew_ || renderer_->drawn_outside()) {
    display_.Swap();
    text_->EndFrame();
    throttle_.FrameDone();
  }
  renderer_->EndFrame();
}

Picture FrameRenderer::ReadScreen() {
  if (!is_open()) return {};
  return renderer_->ReadPixels({0, 0, display_.width(), display_.height()});
}

bool FrameRenderer::Screenshot(const std::string& png_path) {
  if (!is_open()) {
    Log("Screenshot " + png_path + " skipped: nothing is drawn");
    return false;
  }
  Picture p = ReadScreen();
  if (p.empty() || !WritePng(png_path, p)) return false;
  Log("Screenshot " + png_path);
  return true;
}

}  // namespace engine::render
