#include "QuenlarConverter/modell/Arbeitsfaden.h"

#include <QMetaObject>

#include <utility>

Arbeitsfaden::Arbeitsfaden(Ende ende) : ende_(ende), arbeiter_(new QObject) {
  arbeiter_->moveToThread(&faden_);
  faden_.start();
}

Arbeitsfaden::~Arbeitsfaden() {
  if (ende_ == Ende::wartendeDavor) {
    // The end queued behind the jobs waiting: they run first.
    QMetaObject::invokeMethod(arbeiter_, [this] { faden_.quit(); }, Qt::QueuedConnection);
  } else {
    // The thread's loop would still run every job posted before it quits:
    // from here on they return at once.
    weg_ = true;
    faden_.quit();
  }
  faden_.wait();
  delete arbeiter_;
}

void Arbeitsfaden::gib(std::function<void()> arbeit) {
  QMetaObject::invokeMethod(
      arbeiter_,
      [this, arbeit = std::move(arbeit)] {
        if (!weg_.load()) arbeit();
      },
      Qt::QueuedConnection);
}
