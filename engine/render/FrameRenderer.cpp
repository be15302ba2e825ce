#include "engine/render/FrameRenderer.h"

#include <SDL.h>

#include <optional>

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
  renderer_->SetSignature(&signature_);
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
  return !have_last_ || settle_ || camera_due || frame_due || signature_.outside();
}

void FrameRenderer::Pass(World& world, bool signing_only, bool lay_out) {
  signature_.Begin(signing_only, display_.width(), display_.height());
  signature_.Mix(static_cast<std::uint64_t>(display_.width()) << 32 |
                 static_cast<std::uint32_t>(display_.height()));
  world_pass_.Render(world, *renderer_);
  if (!signing_only) RunTaps(camera_taps_);
  ui_first_call_ = signature_.calls().size();
  // With the kept layer the 2D calls are only signed, and the layer goes over the scene.
  const bool compose = !signing_only && compose_at_;
  if (compose) signature_.SetSigningOnly(true);
  draw2d_->Begin();
  ui_.Render(world, *draw2d_, display_.width(), display_.height(), lay_out);
  draw2d_->End();
  if (compose) {
    signature_.SetSigningOnly(false);
    ui_layer_.Compose(*renderer_, *compose_at_);
  }
  if (!signing_only) RunTaps(frame_taps_);
  signature_.End();
}

bool FrameRenderer::Render(World& world) {
  drew_ = false;
  if (!is_open()) return false;
  // The drawing pass after a signing pass of the same frame keeps that pass's UI layout.
  bool signed_first = false;
  const PixelRect screen{0, 0, display_.width(), display_.height()};
  std::optional<PixelRect> damage;
  ui_layer_.Poll();
  const bool must = MustDraw();
  bool scene_changed_whole = false;
  compose_at_.reset();
  // With a kept 2D layer the frame is signed first even when it must be drawn, to know
  // whether the layer still holds.
  if (!must || ui_layer_.Holds(ui_layer_.digest(), screen.width, screen.height)) {
    Pass(world, true);
    signed_first = true;
    const std::uint64_t ui_digest = UiLayer::Digest(signature_.calls(), ui_first_call_);
    if (!must) {
      const bool alive = FrameSignature::Alive(last_held_);
      if (signature_.value() == last_value_ && alive) {
        ++frames_skipped_;
        return false;
      }
      // A picture of the last frame that is gone may have left its address to another.
      if (alive) damage = signature_.Damage(last_calls_);
      // Most of the screen changed: drawn whole, without the scissor.
      if (damage && 10LL * damage->width * damage->height > 7LL * screen.width * screen.height)
        damage.reset();
      scene_changed_whole = !damage && ui_digest == last_ui_digest_;
    }
    if (ui_layer_.Holds(ui_digest, screen.width, screen.height)) {
      PixelRect area = damage ? *damage : screen;
      // Where the layer is opaque the screen still shows it from the last frame, which laid
      // the same layer (a frame that must be drawn is drawn whole: taps read the scene).
      if (!must && last_ui_digest_ == ui_digest) area = Intersect(area, ui_layer_.SeeThrough());
      compose_at_ = area;
      damage = area;
    }
  }
  renderer_->BeginFrame();
  renderer_->SetDamage(damage);
  Pass(world, false, !signed_first);
  renderer_->SetDamage(std::nullopt);
  KeepUiLayer(world, scene_changed_whole);
  last_area_ = damage ? *damage : screen;
  if (damage) ++frames_in_part_;
  last_calls_.swap(signature_.calls());
  const bool changed = !have_last_ || signature_.value() != last_value_;
  settle_ = changed && signature_.uses_targets();
  have_last_ = true;
  last_value_ = signature_.value();
  last_held_.swap(signature_.held());
  drew_ = true;
  ++frames_drawn_;
  return true;
}

void FrameRenderer::KeepUiLayer(World& world, bool scene_changed_whole) {
  const std::uint64_t ui_digest = UiLayer::Digest(signature_.calls(), ui_first_call_);
  whole_scene_frames_ = scene_changed_whole ? whole_scene_frames_ + 1 : 0;
  const int w = display_.width(), h = display_.height();
  // A build in flight for a 2D layer that has changed since is of no use.
  if (ui_layer_.pending() && ui_layer_.pending_digest() != ui_digest) ui_layer_.Drop();
  if (!compose_at_ && whole_scene_frames_ >= 2 && ui_digest == last_ui_digest_ &&
      !ui_layer_.Holds(ui_digest, w, h) && !ui_layer_.pending()) {
    // Drawn once more into the layer, unsigned: the frame's signature is complete.
    renderer_->SetSignature(nullptr);
    ui_layer_.Build(*renderer_, ui_digest, w, h, signature_.held(),
                    [&](const RenderTargetRef& target) {
                      draw2d_->Begin(target);
                      ui_.Render(world, *draw2d_, w, h, /*lay_out=*/false);
                      draw2d_->End();
                    });
    renderer_->SetSignature(&signature_);
    display_.BindScreen();
  }
  last_ui_digest_ = ui_digest;
}

void FrameRenderer::Present() {
  if (!is_open()) return;
  // A skipped frame leaves the window showing the last one.
  if (drew_ || signature_.outside()) {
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
