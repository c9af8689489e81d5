#pragma once
// A parameterless listener list: button clicks, quit notices, reward callbacks.
#include <functional>
#include <utility>
#include <vector>

namespace core {

class Event {
 public:
  using Listener = std::function<void()>;
  using ListenerId = int;

  ListenerId Add(Listener listener) {
    listeners_.push_back({++lastId_, std::move(listener)});
    return lastId_;
  }
  void Remove(ListenerId id) {
    for (auto& entry : listeners_) {
      if (entry.id == id) entry.id = 0;  // removed lazily so Invoke may remove safely
    }
    if (invoking_ == 0) Compact();
  }
  void RemoveAll() {
    for (auto& entry : listeners_) entry.id = 0;
    if (invoking_ == 0) Compact();
  }
  // Calls every listener present when the call began, in the order added.
  void Invoke() {
    ++invoking_;
    const size_t n = listeners_.size();
    for (size_t i = 0; i < n; ++i) {
      if (listeners_[i].id != 0) {
        Listener copy = listeners_[i].fn;  // a listener may add others and reallocate the list
        copy();
      }
    }
    if (--invoking_ == 0) Compact();
  }
  size_t Count() const {
    size_t n = 0;
    for (const auto& entry : listeners_) n += entry.id != 0 ? 1 : 0;
    return n;
  }

 private:
  struct Entry {
    ListenerId id;
    Listener fn;
  };
  void Compact() {
    std::erase_if(listeners_, [](const Entry& e) { return e.id == 0; });
  }

  std::vector<Entry> listeners_;
  ListenerId lastId_ = 0;
  int invoking_ = 0;
};

}  // namespace core
