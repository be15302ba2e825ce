// Reads the texts of `kiln run`'s --screen, --screenshot, --tap and --press.

#include "host/RunArguments.h"

#include <exception>

#include "host/RunChecks.h"

namespace kiln::host {

namespace {

// "<text>@<seconds>" -> text, seconds; the time must pass CheckTime.
bool SplitAt(const std::string& text, std::string* before, double* at) {
  auto pos = text.rfind('@');
  if (pos == std::string::npos || pos == 0 || pos + 1 == text.size()) return false;
  try {
    size_t used = 0;
    double t = std::stod(text.substr(pos + 1), &used);
    // stod stops quietly at the first character it cannot use, so the count catches trailing text:
    // "1.5s" uses 3 of 4 characters. The outputs are set only after both checks.
    if (used != text.size() - pos - 1 || !CheckTime(t).empty()) return false;
    *before = text.substr(0, pos);
    *at = t;
    return true;
  } catch (const std::exception&) {
    // stod throws when there is no number at all or it is out of range.
    return false;
  }
}

}  // namespace

bool ParsePress(const std::string& text, RunOptions::Press* out) {
  return SplitAt(text, &out->target, &out->at);
}

bool ParseScreen(const std::string& text, int* width, int* height) {
  auto x = text.find('x');
  if (x == std::string::npos) return false;
  try {
    size_t a = 0, b = 0;
    int w = std::stoi(text.substr(0, x), &a);
    int h = std::stoi(text.substr(x + 1), &b);
    // For "1080x1920" x, a and b are all 4, and 9 - 4 - 1 is 4, so it passes; "1080x1920x2" leaves
    // 6 characters after the first 'x' and fails.
    if (a != x || b != text.size() - x - 1 || w <= 0 || h <= 0 || w > 16384 || h > 16384) {
      return false;
    }
    *width = w;
    *height = h;
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool ParseScreenshot(const std::string& text, RunOptions::Screenshot* out) {
  return SplitAt(text, &out->file, &out->at);
}

bool ParseTap(const std::string& text, RunOptions::Tap* out) {
  std::string point;
  double at = 0;
  if (!SplitAt(text, &point, &at)) return false;
  auto comma = point.find(',');
  if (comma == std::string::npos) return false;
  try {
    size_t a = 0, b = 0;
    float x = std::stof(point.substr(0, comma), &a);
    float y = std::stof(point.substr(comma + 1), &b);
    // "640,360@2" arrives here as "640,360", with comma, a and b all 3.
    if (a != comma || b != point.size() - comma - 1) return false;
    *out = {x, y, at};
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace kiln::host
