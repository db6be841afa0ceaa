#pragma once
// Waiting in the event loop of a Qt test (Qt Core only, so that tests without
// widgets can use it too).
#include <QEventLoop>
#include <QTimer>

#include <functional>

namespace qttest {

// Runs the event loop until `fertig` holds (checked every 5 ms and after
// every event) or `sekunden` have passed; returns whether it holds.
inline bool warte(const std::function<bool()>& fertig, double sekunden) {
  if (fertig()) return true;
  QEventLoop schleife;
  QTimer blick;
  QObject::connect(&blick, &QTimer::timeout, [&] {
    if (fertig()) schleife.quit();
  });
  blick.start(5);
  QTimer::singleShot(static_cast<int>(sekunden * 1000), &schleife, &QEventLoop::quit);
  schleife.exec();
  return fertig();
}

}  // namespace qttest
