#pragma once

// The trace line of one presentation: what its drawing put on the field, as an observer
// hears it, and, when the line is written, the play, the blackboard and the screen as they
// are then.

#include <memory>
#include <nlohmann/json.hpp>

#include "module/tracker/feeds/MarlGamePlayTracker.h"
#include "module/tracker/field/PlayObserver.h"

namespace kiln {

class GameView;

class PlayTraceObserver : public PlayObserver {
 public:
  // `view` must outlive the observer; it shows the play the line is about.
  PlayTraceObserver(std::shared_ptr<const MarlGamePlayTracker::Play> play, const GameView& view)
      : play_(std::move(play)), view_(view) {}

  void Classified(const PlayDrawing& drawing) override;
  void Drawn(const FieldChange& change) override;
  void CardShown(const HeadShot& player) override;

  // Appends the line to the play trace.
  void Write() const;

 private:
  // The play and what is on screen now, with empty places for what a drawing adds.
  nlohmann::json Screen() const;

  std::shared_ptr<const MarlGamePlayTracker::Play> play_;
  const GameView& view_;
  nlohmann::json heard_ = nlohmann::json::object();
};

}  // namespace kiln
