#pragma once
// Fixtures of the window tests: a settings folder of their own, the sample
// items (Beispielposten.h) and waiting in the event loop. The window in its
// picture states is drawn by the renderer (abbild/Abbild.h: szenen(),
// vorschau()); "quenlar-converter --abbild <folder>" writes those pictures.
#include <QCoreApplication>

#include <functional>
#include <string>

#include "QuenlarConverter/fenster/Hauptfenster.h"
#include "QuenlarConverter/fenster/testhilfe/Beispielposten.h"
#include "QuenlarConverter/modell/Ordnermerker.h"
#include "Testhilfe/QtTesthilfe.h"
#include "Testhilfe/QtWarten.h"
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
  return qttest::warte(fertig, sekunden);
}

}  // namespace fenstertest
