#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "module/tracker/feeds/MarlBoxScore.h"

namespace kiln {

// One row of the side statistics: the heading, the two teams' values and two bars filled
// in the team colours.
class StatCard : public engine::Component {
 public:
  engine::Ref<engine::ui::Text> StatHeadingText;
  engine::Ref<engine::ui::Text> HomeStatText;
  engine::Ref<engine::ui::Text> AwayStatText;
  engine::Ref<engine::ui::Image> HomeGraphic;
  engine::Ref<engine::ui::Image> AwayGraphic;

  // Throws std::invalid_argument when HomeValue, AwayValue or Max is not a number; what
  // was set before the failing number stays.
  void SetStatCardValues(const MarlBoxScore::BoxScore::Stat& stat);

  static void Declare(engine::Declaration<StatCard>& d) {
    d.Field("StatHeadingText", &StatCard::StatHeadingText)
        .Field("HomeStatText", &StatCard::HomeStatText)
        .Field("AwayStatText", &StatCard::AwayStatText)
        .Field("HomeGraphic", &StatCard::HomeGraphic)
        .Field("AwayGraphic", &StatCard::AwayGraphic);
  }
};

}  // namespace kiln
