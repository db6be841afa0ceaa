#pragma once
// Anhaltwunsch: the stop request of a dry run or run in the window, shared
// between the main thread (which sets it) and the worker threads (which ask
// it before they take their next file). The flag is read and written only
// under its own lock, and the lock is held for that one step only.
#include <mutex>

class Anhaltwunsch {
 public:
  Anhaltwunsch() = default;
  Anhaltwunsch(const Anhaltwunsch&) = delete;
  Anhaltwunsch& operator=(const Anhaltwunsch&) = delete;

  // The flag: true once a stop was asked for (until the next start).
  bool wert() const {
    std::lock_guard<std::mutex> h(schloss_);
    return wert_;
  }
  void setzeWert(bool wert) {
    std::lock_guard<std::mutex> h(schloss_);
    wert_ = wert;
  }

 private:
  mutable std::mutex schloss_;
  bool wert_ = false;
};
