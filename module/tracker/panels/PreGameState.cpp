#include "module/tracker/panels/PreGameState.h"

#include <utility>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/net/Request.h"
#include "engine/net/UrlEncoding.h"
#include "engine/text/DateTime.h"
#include "module/common/FormatTeamTitle.h"
#include "module/common/PictureLimits.h"
#include "module/tracker/feeds/GameController.h"
#include "module/tracker/panels/PanelElements.h"

namespace kiln {

using panels::SetText;

std::string PreGameState::KickoffText(const std::string& timestamp) {
  const engine::text::Culture culture = engine::text::Culture::Device();
  const auto when = engine::text::ParseDateTime(timestamp, culture);
  if (!when) return "";
  return engine::text::ToUpper(engine::text::AbbreviatedDayName(*when, culture), culture) + " " +
         engine::text::Digits(engine::text::MonthNumber(*when, culture), culture) + "/" +
         engine::text::Digits(engine::text::DayNumber(*when, culture), culture) + " " +
         engine::text::ShortTime(*when, culture);
}

void PreGameState::SetPreGameData(const MarlBoxScore::BoxScore& box) {
  SetText(WeekText, box.Week);
  SetText(PreGameVenueText, box.Venue);
  const std::string kickoff = KickoffText(box.Timestamp);
  // A kick-off time that cannot be read costs only its own line: the teams, the helmets
  // and the loading screen's fade still follow this box score.
  if (kickoff.empty()) engine::Log("The kick-off time '" + box.Timestamp + "' is not a date");
  SetText(TimeStampText, kickoff);
  SetText(HomeRecordText, box.Home.Record);
  SetText(AwayRecordText, box.Away.Record);
  SetText(AwayFullNameText, FormatTeamTitle(box.Away.FullName, box.Away.Record, &teamFullName));
  SetText(HomeFullNameText, FormatTeamTitle(box.Home.FullName, box.Home.Record, &teamFullName));
  // Until a helmet has arrived each pre-game box score asks again; a store that answers
  // without a picture is asked less and less often (the first retry may follow at the next
  // poll).
  if (imageDownloadcount == 0 && helmets_in_flight_ == 0 &&
      (helmetRetry_.failures() == 0 || helmetRetry_.Due(engine::World::Current().time().time))) {
    GethelmetImageFromURL();
  }
}

void PreGameState::ClearBoxData() {
  SetText(PreGameVenueText, "");
  SetText(WeekText, "");
  SetText(TimeStampText, "");
}

void PreGameState::GethelmetImageFromURL() {
  GameController* controller = GameController::Instance();
  if (!controller) {
    engine::Log("PreGameState: no game controller to ask for the helmet store");
    return;
  }
  // Tricodes come from the drives document: each is one path segment of the address.
  const std::string base = controller->GetHelmetBaseURL();
  helmetRetry_.Started();
  helmets_in_flight_ = 2;
  helmets_lost_on_network_ = false;
  StartTask(LoadImageFromURL(
      base + "AWAY/" + engine::net::EncodePathSegment(controller->AwayTeamTriCode) + "_AWAY.png",
      AwayHelmetImage));
  StartTask(LoadImageFromURL(
      base + "HOME/" + engine::net::EncodePathSegment(controller->HomeTeamTriCode) + "_HOME.png",
      HomeHelmetImage));
}

engine::Task PreGameState::LoadImageFromURL(std::string url,
                                            engine::Ref<engine::ui::RawImage> image) {
  GameController* controller = GameController::Instance();
  engine::net::Options options;
  options.max_picture_pixels = PictureLimits::kHelmet;
  if (controller) options = controller->PictureOptions(PictureLimits::kHelmet);
  engine::net::Request request = engine::net::GetPicture(url, options);
  co_await request;
  if (request.TransportFailed()) {
    engine::Log(request.Error());
    helmets_lost_on_network_ = true;
  } else if (request.HttpFailed() || !request.Picture()) {
    // Nothing to show: the element keeps what it had, and a later box score tries again.
    engine::Log("Helmet " + url + " gave no picture (HTTP " + std::to_string(request.Status()) +
                ")");
  } else {
    if (engine::ui::RawImage* element = image.get()) {
      element->SetTexture(request.Picture());
      element->gameObject()->SetActive(true);
    }
    ++imageDownloadcount;
  }
  if (--helmets_in_flight_ > 0) co_return;
  if (imageDownloadcount > 0) {
    helmetRetry_.Succeeded();
  } else if (helmets_lost_on_network_) {
    // The network failed, not the store: the next pre-game box score asks again, so the
    // helmets follow the poll back as soon as the connection does.
    helmetRetry_ = engine::net::RetryBackoff();
  } else {
    helmetRetry_.Failed(engine::World::Current().time().time);
    engine::Log("No helmet arrived; trying again in " +
                std::to_string(helmetRetry_.next() - engine::World::Current().time().time) + " s");
  }
}

}  // namespace kiln
