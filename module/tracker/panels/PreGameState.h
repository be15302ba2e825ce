#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Task.h"
#include "engine/core/TypeRegistry.h"
#include "engine/net/RetryBackoff.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "module/tracker/feeds/MarlBoxScore.h"

namespace kiln {

// The screen before kick-off: week, venue, kick-off day and time in the device's culture,
// the two teams with their records and helmets. The header shows, fills and clears it.
class PreGameState : public engine::Component {
 public:
  engine::Ref<engine::ui::Text> WeekText;
  engine::Ref<engine::ui::Text> PreGameVenueText;
  engine::Ref<engine::ui::Text> TimeStampText;
  std::vector<std::string> teamFullName;
  engine::Ref<engine::ui::Text> HomeRecordText;
  engine::Ref<engine::ui::Text> AwayRecordText;
  engine::Ref<engine::ui::Text> AwayFullNameText;
  engine::Ref<engine::ui::Text> HomeFullNameText;
  engine::Ref<engine::ui::RawImage> HomeHelmetImage;
  engine::Ref<engine::ui::RawImage> AwayHelmetImage;
  std::int32_t imageDownloadcount = 0;

  void SetPreGameData(const MarlBoxScore::BoxScore& box);
  void ClearBoxData();
  void GethelmetImageFromURL();
  engine::Task LoadImageFromURL(std::string url, engine::Ref<engine::ui::RawImage> image);

  // "SUN 9/8 3:25 PM" in an English culture: the day name upper-cased, the Gregorian
  // month/day without leading zeros, the culture's short time, all in the culture's digits.
  // Empty when `timestamp` is no date.
  static std::string KickoffText(const std::string& timestamp);

  static void Declare(engine::Declaration<PreGameState>& d) {
    d.Field("WeekText", &PreGameState::WeekText)
        .Field("PreGameVenueText", &PreGameState::PreGameVenueText)
        .Field("TimeStampText", &PreGameState::TimeStampText)
        .Field("HomeRecordText", &PreGameState::HomeRecordText)
        .Field("AwayRecordText", &PreGameState::AwayRecordText)
        .Field("AwayFullNameText", &PreGameState::AwayFullNameText)
        .Field("HomeFullNameText", &PreGameState::HomeFullNameText)
        .Field("HomeHelmetImage", &PreGameState::HomeHelmetImage)
        .Field("AwayHelmetImage", &PreGameState::AwayHelmetImage)
        .Field("imageDownloadcount", &PreGameState::imageDownloadcount);
    d.Operation("ClearBoxData", &PreGameState::ClearBoxData)
        .Operation("GethelmetImageFromURL", &PreGameState::GethelmetImageFromURL);
  }

 private:
  engine::net::RetryBackoff helmetRetry_;
  int helmets_in_flight_ = 0;
  bool helmets_lost_on_network_ = false;  // in the round of downloads in flight
};

}  // namespace kiln
