#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace engine {

// An ordered list of callbacks. Adding returns a token used to remove; calling an empty
// notification does nothing; callbacks run synchronously in the order they were added and
// their exceptions reach the caller. A callback may add or remove callbacks while it runs;
// the change applies from the next call.
template <class... Args>
class Notification {
 public:
  using Callback = std::function<void(Args...)>;
  using Token = int;

  Token Add(Callback cb) {
    Token t = next_++;
    entries_.push_back({t, std::move(cb)});
    return t;
  }
  bool Remove(Token t) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->token == t) {
        entries_.erase(it);
        return true;
      }
    }
    return false;
  }
  void Clear() { entries_.clear(); }
  bool empty() const { return entries_.empty(); }
  size_t size() const { return entries_.size(); }

  void operator()(Args... args) const {
    if (entries_.empty()) return;
    auto copy = entries_;
    for (auto& e : copy) e.callback(args...);
  }

 private:
  struct Entry {
    Token token;
    Callback callback;
  };
  std::vector<Entry> entries_;
  Token next_ = 1;
};

}  // namespace engine
