#include "engine/render/FrameRenderer.h"

#include "engine/app/Screen.h"
#include "engine/core/Log.h"
#include "engine/render/ImageCodec.h"

namespace engine::render {

namespace {
FrameRenderer* g_current = nullptr;
}  // namespace

FrameRenderer::~FrameRenderer() { Close(); }

FrameRenderer* FrameRenderer::Current() { return g_current; }

int FrameRenderer::AddCameraTap(std::function<void(FrameRenderer&)> tap) {
  camera_taps_[next_tap_] = std::move(tap);
  return next_tap_++;
}

void FrameRenderer::RemoveCameraTap(int token) { camera_taps_.erase(token); }

int FrameRenderer::AddFrameTap(std::function<void(FrameRenderer&)> tap) {
  frame_taps_[next_tap_] = std::move(tap);
  return next_tap_++;
}

void FrameRenderer::RemoveFrameTap(int token) { frame_taps_.erase(token); }

void FrameRenderer::RunTaps(const Taps& taps) {
  if (taps.empty()) return;
  // A tap may remove itself (a recording that ends), so walk a copy.
  auto copy = taps;
  for (auto& [token, tap] : copy) tap(*this);
  display_.BindScreen();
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
  app::Screen::SetSize(display_.width(), display_.height());
  // The module turning the screen resizes the window with it.
  resize_token_ = app::Screen::onResize().Add([this](int w, int h) { display_.Resize(w, h); });
  g_current = this;
  return true;
}

void FrameRenderer::Close() {
  if (g_current == this) g_current = nullptr;
  if (resize_token_ != 0) {
    app::Screen::onResize().Remove(resize_token_);
    resize_token_ = 0;
  }
  // GL objects go while the context is still there.
  draw2d_.reset();
  text_.reset();
  renderer_.reset();
  display_.Close();
}

void FrameRenderer::Render(World& world) {
  if (!is_open()) return;
  renderer_->BeginFrame();
  world_pass_.Render(world, *renderer_);
  RunTaps(camera_taps_);
  draw2d_->Begin();
  ui_.Render(world, *draw2d_, display_.width(), display_.height());
  draw2d_->End();
  RunTaps(frame_taps_);
}

void FrameRenderer::Present() {
  if (!is_open()) return;
  display_.Swap();
  renderer_->EndFrame();
  text_->EndFrame();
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
