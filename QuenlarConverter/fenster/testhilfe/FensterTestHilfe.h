#pragma once
// Fixtures of the window tests: a settings folder of their own, the sample
// items (Beispielposten.h), waiting in the event loop, and the window drawn
// into a picture (with QUENLAR_FENSTERBILDER set to a folder, every picture a
// test draws is also written there as PNG, to look at).
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QTimer>

#include <cstdlib>
#include <functional>
#include <string>

#include "QuenlarConverter/fenster/Hauptfenster.h"
#include "QuenlarConverter/fenster/bausteine/Vorlage.h"
#include "QuenlarConverter/fenster/testhilfe/Beispielposten.h"
#include "QuenlarConverter/modell/Ordnermerker.h"
#include "Testhilfe/QtTesthilfe.h"
#include "Testhilfe/Testhilfe.h"

namespace fenstertest {

// Every test has its own settings folder and no remembered folders.
class FensterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_CONFIG_HOME", konfig_.pfad().c_str(), 1);
    Ordnermerker::vergissAlles();
  }
  void TearDown() override {
    // Deferred deletions (a model after its window closed) happen here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Ordnermerker::vergissAlles();
  }
  testhilfe::TempOrdner konfig_{"quenlar-fenster-konfig"};
};

// Runs the event loop until `fertig` holds or `sekunden` have passed.
inline bool warte(const std::function<bool()>& fertig, double sekunden = 60) {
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

// The window drawn into a picture at 760 × `hoehe` under `e`, at scale 2.
inline QImage bild(Hauptfenster& f, Erscheinung e, int hoehe, const std::string& name = {}) {
  Vorlage::setze(&f, true);
  f.setFixedSize(760, hoehe);
  QImage b = qttest::bildVon(f, e, 2);
  if (const char* ordner = std::getenv("QUENLAR_FENSTERBILDER"); ordner && *ordner && !name.empty()) {
    QDir().mkpath(QString::fromLocal8Bit(ordner));
    b.save(QString::fromLocal8Bit(ordner) + "/" + QString::fromStdString(name) + "-" +
           QString::fromLatin1(Erscheinungen::name(e).data()) + ".png");
  }
  return b;
}

}  // namespace fenstertest
