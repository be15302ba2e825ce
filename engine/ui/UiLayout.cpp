/*
 * Turns the object tree into a flat list of screen rectangles. Build finds the outermost canvases,
 * sorts them, and walks each one depth first, passing down a transform together with the inherited
 * alpha, input flags and clip rectangle. Because parents are appended before children, Raycast can
 * search the list backwards to meet the top-most element first. Update stores such a list with the
 * world and screen size it was made for, and Holds checks these before the list is used again.
 */
#include "engine/ui/UiLayout.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/SnappingCarousel.h"
#include "engine/ui/Text.h"
#include "engine/ui/VerticalLayoutGroup.h"

namespace engine::ui {
namespace {

// Layout units to screen pixels: p -> (tx + p.x * sx, ty + p.y * sy).
struct Affine {
  float sx = 1, sy = 1, tx = 0, ty = 0;
  Vec2 Apply(Vec2 p) const { return {tx + p.x * sx, ty + p.y * sy}; }
};

// State handed down the tree. It is passed by value, so what one branch changes does not reach its
// siblings.
struct Inherited {
  float alpha = 1;
  bool interactable = true;
  bool blocks = true;
  bool clipped = false;
  float cx0 = 0, cy0 = 0, cx1 = 0, cy1 = 0;
};

bool CatchesPointer(const GameObject& go) {
  for (const auto& c : go.components()) {
    if (!c->enabled()) continue;
    if (auto* i = dynamic_cast<const Image*>(c.get()); i && i->raycastTarget) return true;
    if (auto* r = dynamic_cast<const RawImage*>(c.get()); r && r->raycastTarget) return true;
    if (auto* t = dynamic_cast<const Text*>(c.get()); t && t->raycastTarget) return true;
  }
  return false;
}

// Looks at the object's own flag only; hidden ancestors are covered because the walk stops at
// them.
bool Shown(const GameObject* go) { return go->activeSelf() && !go->destroying(); }

void Emit(GameObject* go, const RectTransform* rt, const Affine& m, float w, float h,
          const Inherited& in, int canvas, int depth, std::vector<UiElement>& out) {
  UiElement e;
  e.object = go;
  e.object_id = go->id();
  e.rect = rt;
  // Two opposite corners are mapped and then ordered, since a negative scale swaps them and would
  // otherwise give a negative width or height.
  Vec2 a = m.Apply({0, 0}), b = m.Apply({w, h});
  e.x = std::min(a.x, b.x);
  e.y = std::min(a.y, b.y);
  e.width = std::fabs(b.x - a.x);
  e.height = std::fabs(b.y - a.y);
  e.scale_x = std::fabs(m.sx);
  e.scale_y = std::fabs(m.sy);
  e.alpha = in.alpha;
  e.interactable = in.interactable;
  e.blocks_raycasts = in.blocks;
  e.raycast_target = CatchesPointer(*go);
  e.canvas = canvas;
  e.depth = depth;
  e.clipped = in.clipped;
  e.clip_x0 = in.cx0;
  e.clip_y0 = in.cy0;
  e.clip_x1 = in.cx1;
  e.clip_y1 = in.cy1;
  out.push_back(e);
}

// Alphas multiply, so 0.5 inside 0.5 gives 0.25. The flags are and-ed, so an inner group cannot
// turn back on what an outer one turned off.
Inherited WithGroups(const GameObject& go, Inherited in) {
  for (CanvasGroup* g : go.GetComponents<CanvasGroup>()) {
    if (!g->enabled()) continue;
    in.alpha *= g->alpha;
    in.interactable = in.interactable && g->interactable;
    in.blocks = in.blocks && g->blocksRaycasts;
  }
  return in;
}

// `m` maps the parent's rectangle (origin at its lower-left, size pw x ph) to the screen.
void Visit(GameObject* go, const Affine& m, float pw, float ph, Inherited in, int canvas, int depth,
           std::vector<UiElement>& out) {
  if (!Shown(go)) return;
  // A stack takes its height from its rows, so it is arranged before its own rectangle.
  if (auto* group = go->GetComponent<VerticalLayoutGroup>()) group->Arrange();
  const RectTransform* rt = go->GetComponent<RectTransform>();
  RectTransform::Rect r = rt ? rt->RectIn({0, 0, pw, ph}) : RectTransform::Rect{0, 0, pw, ph};
  Vec2 pivot = rt ? rt->pivot : Vec2{0.5f, 0.5f};
  Vec3 s3 = go->transform().localScale;
  Vec2 s{s3.x, s3.y};
  // Scale about the pivot, then place in the parent.
  Vec2 p{r.x + r.width * pivot.x, r.y + r.height * pivot.y};
  // Keeps the pivot point fixed while scaling. For x 100, width 200, pivot 0.5 and scale 0.5, the
  // pivot is at 200 and the origin becomes 150; the scaled width of 100 then spans 150 to 250.
  Vec2 origin{p.x * (1 - s.x) + r.x * s.x, p.y * (1 - s.y) + r.y * s.y};
  Vec2 o = m.Apply(origin);
  Affine mine{m.sx * s.x, m.sy * s.y, o.x, o.y};
  in = WithGroups(*go, in);
  Emit(go, rt, mine, r.width, r.height, in, canvas, depth, out);
  ScrollRect* scroll = go->GetComponent<ScrollRect>();
  // Has to come before the children are visited, so that the content is placed at its clamped
  // position in this same layout. The height is in layout units, before scaling.
  if (scroll) scroll->Clamp(r.height);
  if (scroll || go->GetComponent<SnappingCarousel>()) {
    // The element just emitted. The reference must not be used once children are visited, as their
    // push_back may reallocate the vector.
    UiElement& e = out.back();
    e.clips = true;
    float x0 = e.x, y0 = e.y, x1 = e.x + e.width, y1 = e.y + e.height;
    // Nested clips intersect. If they do not overlap, the minimum reaches or passes the maximum
    // and Contains rejects every point.
    if (in.clipped) {
      x0 = std::max(x0, in.cx0);
      y0 = std::max(y0, in.cy0);
      x1 = std::min(x1, in.cx1);
      y1 = std::min(y1, in.cy1);
    }
    // Set after Emit, so the clip applies to the descendants and not to this element itself.
    in.clipped = true;
    in.cx0 = x0;
    in.cy0 = y0;
    in.cx1 = x1;
    in.cy1 = y1;
  }
  for (Transform* child : go->transform().children()) {
    Visit(child->gameObject(), mine, r.width, r.height, in, canvas, depth + 1, out);
  }
}

void FindCanvases(GameObject* go, std::vector<Canvas*>& out) {
  if (!Shown(go)) return;
  if (Canvas* c = go->GetComponent<Canvas>(); c && c->enabled()) {
    out.push_back(c);
    return;  // a canvas inside a canvas is part of the outer one
  }
  for (Transform* child : go->transform().children()) FindCanvases(child->gameObject(), out);
}

}  // namespace

float UiLayout::CanvasScale(const Canvas& canvas, int screen_width, int screen_height) {
  float rw = canvas.referenceResolution.x, rh = canvas.referenceResolution.y;
  // Guards the divisions and logarithms below; an unusable size falls back to a scale of 1.
  if (rw <= 0 || rh <= 0 || screen_width <= 0 || screen_height <= 0) return 1;
  float lw = std::log2(screen_width / rw);
  float lh = std::log2(screen_height / rh);
  float match = std::clamp(canvas.matchWidthOrHeight, 0.0f, 1.0f);
  // A 1920x1080 reference on a 3840x1080 screen has ratios 2 and 1: match 0 gives 2, match 1 gives
  // 1, and 0.5 gives about 1.41.
  return std::exp2(lw + (lh - lw) * match);
}

void UiLayout::Build(World& world, int screen_width, int screen_height,
                     std::vector<UiElement>& out) {
  out.clear();
  std::vector<Canvas*> canvases;
  for (Transform* root : world.roots()) FindCanvases(root->gameObject(), canvases);
  // Stable, so canvases with equal sortingOrder stay in hierarchy order.
  std::stable_sort(canvases.begin(), canvases.end(), [](const Canvas* a, const Canvas* b) {
    return a->sortingOrder < b->sortingOrder;
  });
  for (size_t i = 0; i < canvases.size(); ++i) {
    GameObject* go = canvases[i]->gameObject();
    float scale = CanvasScale(*canvases[i], screen_width, screen_height);
    Affine m{scale, scale, 0, 0};
    Inherited in;
    // FindCanvases passes through the objects above a canvas without collecting their groups, so
    // their effect is fetched here.
    if (Transform* parent = go->transform().parent()) {
      in.alpha = CanvasGroup::EffectiveAlpha(*parent->gameObject());
      in.interactable = CanvasGroup::EffectiveInteractable(*parent->gameObject());
      in.blocks = CanvasGroup::EffectiveBlocksRaycasts(*parent->gameObject());
    }
    in = WithGroups(*go, in);
    // The canvas fills the screen whatever its own RectTransform says: 3840x1080 at scale 2 is
    // 1920x540 layout units.
    float w = screen_width / scale, h = screen_height / scale;
    Emit(go, go->GetComponent<RectTransform>(), m, w, h, in, static_cast<int>(i), 0, out);
    for (Transform* child : go->transform().children()) {
      Visit(child->gameObject(), m, w, h, in, static_cast<int>(i), 1, out);
    }
  }
}

void UiLayout::Update(World& world, int screen_width, int screen_height) {
  Build(world, screen_width, screen_height, elements_);
  world_ = &world;
  width_ = screen_width;
  height_ = screen_height;
  ++builds_;
}

bool UiLayout::Holds(const World& world, int screen_width, int screen_height) const {
  if (builds_ == 0 || world_ != &world || width_ != screen_width || height_ != screen_height)
    return false;
  for (const UiElement& e : elements_)
    if (Object::Find(e.object_id) != e.object) return false;
  return true;
}

const UiElement* UiLayout::Raycast(const std::vector<UiElement>& elements, Vec2 point) {
  for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
    // An element that fails a test is skipped, letting the point reach what lies behind it. The
    // result points into the given vector and is valid only while that stays unchanged.
    if (it->raycast_target && it->blocks_raycasts && it->Contains(point.x, point.y)) return &*it;
  }
  return nullptr;
}

}  // namespace engine::ui
