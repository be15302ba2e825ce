/*
 * Puts up a play's head-shot cards and fills in their pictures. Showing copies the template once
 * per player, sets the name and starts the download as a task of the calling component, so a card
 * can appear before its picture. Clearing may remove cards while downloads still run, which is why
 * a download looks at its image only after its wait.
 */
#include "module/tracker/field/HeadShotCards.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/net/Request.h"
#include "engine/ui/RectTransform.h"
#include "module/common/PictureLimits.h"
#include "module/tracker/feeds/GameController.h"
#include "module/tracker/field/PlayerCard.h"

namespace kiln {

namespace {

void DestroyChildren(const engine::Ref<engine::GameObject>& holder) {
  engine::GameObject* go = holder.get();
  if (!go) return;
  // Gathered first, so that destroying a child cannot disturb the list being walked.
  std::vector<engine::GameObject*> children;
  for (engine::Transform* child : go->transform().children()) {
    children.push_back(child->gameObject());
  }
  for (engine::GameObject* child : children) engine::World::Current().Destroy(child);
}

}  // namespace

void HeadShotCards::Show(const std::vector<HeadShot>& players, PlayerCardView& cards,
                         engine::Component& owner, PlayObserver* observer) {
  int shown = 0;
  for (const HeadShot& player : players) {
    engine::GameObject* card = cards.CopyCard(cards.PlayerCardLeftHome.get());
    if (!card) return;
    engine::Transform& t = card->transform();
    // The copy's world x and y are read before being reused as local ones, with z flattened to 0.
    engine::Vec3 world = t.position();
    t.localPosition = {world.x, world.y, 0};
    t.localScale = {2, 2, 2};
    // The holder lays its cards out side by side.
    if (auto* rect = card->GetComponent<engine::ui::RectTransform>()) {
      // The first card moves by 0, the second by 150.
      rect->anchoredPosition.x += kCardStep * static_cast<float>(shown);
    }
    ++shown;
    if (auto* face = card->GetComponentInChildren<PlayerCard>(true)) {
      if (engine::ui::Text* name = face->PlayerShortName.get()) name->text = player.shortName;
      owner.StartTask(Download(player.imageUrl, face->PlayerImage));
    }
    if (observer) observer->CardShown(player);
  }
}

void HeadShotCards::Clear(PlayerCardView& cards) {
  DestroyChildren(cards.PlayerCardRightAway);
  DestroyChildren(cards.PlayerCardLeftHome);
}

engine::Task HeadShotCards::Download(std::string url, engine::Ref<engine::ui::RawImage> img) {
  GameController* controller = GameController::Instance();
  engine::net::Options options;
  options.max_picture_pixels = PictureLimits::kHeadShot;
  // The controller's options replace the defaults but are asked for the same pixel limit.
  if (controller) options = controller->PictureOptions(PictureLimits::kHeadShot);
  auto request = engine::net::GetPicture(url, options);
  co_await request;
  if (request.TransportFailed()) {
    engine::Log(request.Error());
    co_return;
  }
  engine::ui::RawImage* image = img.get();
  if (!image) co_return;  // the card went with the next play
  if (!request.Picture()) {
    engine::Log("No head shot could be read from " + url);
    co_return;
  }
  // The image is activated only once it has a picture to show.
  image->SetTexture(request.Picture());
  image->gameObject()->SetActive(true);
}

}  // namespace kiln
