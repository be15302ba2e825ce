#pragma once

// Lines that mix directions: a kick-off time in Arabic or Persian reads from the right, its
// digits inside it from the left. The runs of one direction, in the order they stand on the
// screen from left to right, each still in reading order for shaping.
//
//   for (const auto& run : engine::text::VisualRuns(line)) draw(run.text, run.right_to_left);

#include <string>
#include <string_view>
#include <vector>

namespace engine::text {

struct DirectionRun {
  std::string text;  // UTF-8, in reading order
  bool right_to_left = false;
};

// True when `line` holds a letter written from the right (Hebrew, Arabic and the scripts
// near them); a line without one is laid out as it is.
bool HasRightToLeft(std::string_view line);

// The direction runs of one line (no line breaks), left to right on the screen. The line's
// own direction is its first strong letter's. A line without a right-to-left letter, or one
// the algorithm cannot read, is one left-to-right run.
std::vector<DirectionRun> VisualRuns(std::string_view line);

}  // namespace engine::text
