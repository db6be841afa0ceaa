// Pings the main thread every 10 ms from a thread of its own, as the desktop
// does to learn whether a window answers: a queued call, and the time from
// when it was due until the main thread runs it. A ping the sending thread
// itself sent late counts late; after a stall the next one is due at once,
// not the missed ones. Shared by the window's benchmarks.
#pragma once

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace benchhilfe {

class Hauptfadenping {
 public:
  void start() {
    antworten_.clear();
    weiter_ = true;
    faden_ = std::thread([this] {
      using Uhr = std::chrono::steady_clock;
      Uhr::time_point faellig = Uhr::now();
      while (weiter_) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [this, faellig] {
              antworten_.push_back(std::chrono::duration<double, std::milli>(Uhr::now() - faellig).count());
            },
            Qt::QueuedConnection);
        faellig = std::max(faellig + std::chrono::milliseconds(10), Uhr::now());
        std::this_thread::sleep_until(faellig);
      }
    });
  }
  // Stops pinging; the answers still on their way come in.
  std::vector<double> stop() {
    weiter_ = false;
    faden_.join();
    QCoreApplication::processEvents();
    return antworten_;
  }

 private:
  std::atomic<bool> weiter_{false};
  std::thread faden_;
  std::vector<double> antworten_;  // main thread only
};

// What the pings show: how many, their 99th percentile, the longest and how
// many took over 50 ms.
struct Pings {
  size_t anzahl = 0, ueber50 = 0;
  double p99 = 0, laengster = 0;
};

inline Pings zaehle(std::vector<double> ms) {
  Pings p;
  p.anzahl = ms.size();
  if (ms.empty()) return p;
  std::sort(ms.begin(), ms.end());
  p.p99 = ms[static_cast<size_t>(std::ceil(0.99 * double(ms.size()))) - 1];
  p.laengster = ms.back();
  p.ueber50 = static_cast<size_t>(ms.end() - std::upper_bound(ms.begin(), ms.end(), 50.0));
  return p;
}

}  // namespace benchhilfe
