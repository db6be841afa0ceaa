#pragma once
// Fixtures of the model tests: the Qt application without any display
// (offscreen), a settings folder of its own for every test ($XDG_CONFIG_HOME
// in a temporary folder), waiting in the event loop until the model has got
// somewhere, a chooser that answers from a list and notes what it was asked,
// and a dry run to its end.
#include <QCoreApplication>
#include <QSettings>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <functional>
#include <ostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "QuenlarConverter/modell/Einstellungsdatei.h"
#include "QuenlarConverter/modell/Modell.h"
#include "QuenlarConverter/modell/Ordnermerker.h"
#include "QuenlarConverter/testhilfe/CliTestHilfe.h"
#include "Testhilfe/QtWarten.h"
#include "Testhilfe/Testhilfe.h"

// Texts as text in the messages of failed assertions.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace modelltest {

using testhilfe::TempOrdner;

// The one application of the test process, made on first use unless the
// test made one of its own.
inline QCoreApplication& anwendung() {
  if (QCoreApplication* da = QCoreApplication::instance()) return *da;
  static int argc = 1;
  static char name[] = "quenlar-modell-test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* app = [] {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return new QCoreApplication(argc, argv);
  }();
  return *app;
}

// Runs the event loop until `fertig` holds (checked every 5 ms and after
// every event) or `sekunden` have passed; returns whether it holds.
inline bool warte(const std::function<bool()>& fertig, double sekunden = 120) {
  anwendung();
  return qttest::warte(fertig, sekunden);
}

// Every test has its own settings folder and a fresh remembered-folder state.
class ModellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    anwendung();
    ::setenv("XDG_CONFIG_HOME", konfig_.pfad().c_str(), 1);
    Ordnermerker::vergissAlles();
  }
  void TearDown() override { Ordnermerker::vergissAlles(); }

  // The settings file as another program would read it.
  std::unique_ptr<QSettings> datei() const { return Einstellungsdatei::oeffne(); }
  std::string dateipfad() const { return Einstellungsdatei::pfad().toStdString(); }

  TempOrdner konfig_{"quenlar-modell-konfig"};
  TempOrdner ordner_{"quenlar-modell"};
};

// Answers the panels from lists (empty list: cancelled) and notes the questions.
class TestWaehler : public Waehler {
 public:
  std::deque<QStringList> quellen;
  std::deque<std::optional<QString>> ordner;
  std::vector<Quellenfrage> quellenFragen;
  std::vector<Ordnerfrage> ordnerFragen;

  QStringList waehleQuellen(const Quellenfrage& frage) override {
    quellenFragen.push_back(frage);
    if (quellen.empty()) return {};
    QStringList q = quellen.front();
    quellen.pop_front();
    return q;
  }
  std::optional<QString> waehleOrdner(const Ordnerfrage& frage) override {
    ordnerFragen.push_back(frage);
    if (ordner.empty()) return std::nullopt;
    std::optional<QString> o = ordner.front();
    ordner.pop_front();
    return o;
  }
};

inline QString q(const std::string& s) { return QString::fromStdString(s); }
inline std::string s(const QString& q) { return q.toStdString(); }

// A dry run of the model's sources to its end; false when it did not end.
inline bool probelaufBisZumEnde(Modell& m, double sekunden = 120) {
  m.probelauf();
  return warte([&] { return !m.laeuft(); }, sekunden);
}

// A run to its end (the completion record is set in the end step).
inline bool laufBisZumEnde(Modell& m, double sekunden = 300) {
  m.wandle();
  return warte([&] { return !m.laeuft(); }, sekunden);
}

inline int zaehle(const Modell& m, Auftrag::Absicht a) {
  int n = 0;
  for (const auto& p : m.posten()) n += p.absicht == a;
  return n;
}

}  // namespace modelltest
