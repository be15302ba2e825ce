#pragma once

#include <set>
#include <string>

namespace engine {

// Key state for one frame. The runner (window events, or scripted presses when headless)
// sets what is held before the frame's hooks run.
enum class Key { kBack, kA, kD };

class Input {
 public:
  bool GetKey(Key k) const { return held_.count(k) > 0; }
  bool GetKeyDown(Key k) const { return down_.count(k) > 0; }

  void Press(Key k) {
    if (!held_.count(k)) down_.insert(k);
    held_.insert(k);
  }
  void Release(Key k) { held_.erase(k); }
  // Called after the frame's hooks: "down" lasts one frame.
  void EndFrame() { down_.clear(); }

  // "back", "escape", "a", "d"; false for anything else.
  static bool KeyFromName(const std::string& name, Key* out) {
    std::string n;
    for (char c : name) n += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (n == "back" || n == "escape")
      *out = Key::kBack;
    else if (n == "a")
      *out = Key::kA;
    else if (n == "d")
      *out = Key::kD;
    else
      return false;
    return true;
  }

 private:
  std::set<Key> held_;
  std::set<Key> down_;
};

}  // namespace engine
