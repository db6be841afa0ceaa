// The real window over generated music files, driven like a user: a folder
// dropped onto the window, the dry run filling cards and rows, the main
// button converting, the results on disk and the rows done; and a run
// stopped with the running strip's stop button.
#include <QApplication>
#include <QMimeData>
#include <QPointer>
#include <QTest>

#include "QuenlarConverter/fenster/Ablagefeld.h"
#include "QuenlarConverter/fenster/Auswahlzeile.h"
#include "QuenlarConverter/fenster/bausteine/Textzeile.h"
#include "QuenlarConverter/fenster/karten/Ergebnisliste.h"
#include "QuenlarConverter/fenster/feier/FertigBild.h"
#include "QuenlarConverter/fenster/Fusszeile.h"
#include "QuenlarConverter/fenster/bausteine/Knopf.h"
#include "QuenlarConverter/fenster/LaufLeiste.h"
#include "QuenlarConverter/fenster/bausteine/Schaltflaeche.h"
#include "QuenlarConverter/fenster/testhilfe/FensterTestHilfe.h"
#include "QuenlarConverter/gemeinsam/Programmtexte.h"
#include "QuenlarConverter/testhilfe/CliTestHilfe.h"
#include "TovraneCore/Stil/Stimmungswahl.h"

using namespace fenstertest;
namespace fs = std::filesystem;

namespace {

std::map<std::string, std::string> tags(const std::string& titel, const std::string& nr) {
  return {{"ARTIST", "Anna"}, {"ALBUMARTIST", "Anna"}, {"ALBUM", "Reise"}, {"TITLE", titel}, {"TRACKNUMBER", nr}};
}

// A drop of one folder onto the window, as the platform delivers it.
void lassFallen(Hauptfenster& f, const std::string& ordner) {
  QMimeData daten;
  daten.setUrls({QUrl::fromLocalFile(QString::fromStdString(ordner))});
  const QPoint mitte = f.rect().center();
  QDragEnterEvent rein(mitte, Qt::CopyAction, &daten, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&f, &rein);
  ASSERT_TRUE(rein.isAccepted());
  QDropEvent drop(QPointF(mitte), Qt::CopyAction, &daten, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&f, &drop);
  ASSERT_TRUE(drop.isAccepted());
}

// Counts the source panels asked for; chooses nothing.
struct ZaehlWaehler : Waehler {
  int quellenFragen = 0;
  QStringList waehleQuellen(const Quellenfrage&) override {
    ++quellenFragen;
    return {};
  }
};

// Tabs the keyboard focus onto `ziel` (at most 40 presses, as a user does).
bool tabZu(QWidget* ziel) {
  for (int i = 0; i < 40 && QApplication::focusWidget() != ziel; ++i) {
    QWidget* jetzt = QApplication::focusWidget();
    if (!jetzt) return false;
    QTest::keyClick(jetzt, Qt::Key_Tab);
  }
  return QApplication::focusWidget() == ziel;
}

// A key as the platform delivers it: to the widget with the focus, or to
// the active window when nothing has it.
void taste(Hauptfenster& f, Qt::Key k) {
  QWidget* w = QApplication::focusWidget();
  QTest::keyClick(w ? w : &f, k);
}

class FensterLauf : public FensterTest {
 protected:
  void zeige(Hauptfenster& f) {
    f.resize(760, 620);
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    QApplication::setActiveWindow(&f);
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
  }
  testhilfe::TempOrdner t_{"quenlar-fenster-lauf"};
};

}  // namespace

TEST_F(FensterLauf, AblegenProbelaufUmstimmen) {
  const std::string album = clitest::ordner(t_ / "Musik/Reise");
  clitest::musik(album + "/01 a.flac", 440.0, 2.0, tags("Erstes", "1"));
  clitest::musik(album + "/02 b.flac", 440.0, 2.0, tags("Zweites", "2"));
  clitest::musik(album + "/03 c.flac", 432.0, 2.0, tags("Drittes", "3"));
  const std::string lose = clitest::ordner(t_ / "Musik/Lose");
  clitest::musik(lose + "/ohne.flac", 440.0, 2.0);

  Hauptfenster f;
  auto waehler = std::make_shared<ZaehlWaehler>();
  f.modell().setzeWaehler(waehler);
  zeige(f);
  lassFallen(f, t_ / "Musik");
  EXPECT_EQ(f.modell().titel(), "Musik");
  ASSERT_TRUE(f.fusszeile()->haupt()->isEnabled());
  EXPECT_EQ(f.fusszeile()->haupt()->titel(), QString::fromStdString(QuenlarConverter::lok("knopf.probelauf")));

  // Return with the focus on the drop zone's choose button starts the dry
  // run (the main button), not the chooser; the list fills card by card.
  f.fusszeile()->zielwahl()->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(tabZu(f.ablagefeld()->waehlenKnopf()));
  taste(f, Qt::Key_Return);
  EXPECT_EQ(waehler->quellenFragen, 0);
  EXPECT_TRUE(f.fusszeile()->zeigtLauf());
  // The strip counts what the dry run does, never a run's "0 von …".
  EXPECT_EQ(f.fusszeile()->laufLeiste()->zaehler()->text(), f.modell().stand());
  ASSERT_TRUE(warte([&] { return !f.modell().laeuft(); }, 120));
  ASSERT_TRUE(f.zeigtListe());
  EXPECT_FALSE(f.fusszeile()->zeigtLauf());
  const Ergebnisliste& liste = *f.ergebnisliste();
  ASSERT_EQ(liste.anzahlPosten(), 4u);
  ASSERT_EQ(liste.gruppen().size(), 2u);
  const Gruppe* reise = nullptr;
  for (const auto& g : liste.gruppen())
    if (g.titel == "Anna — Reise") reise = &g;
  ASSERT_NE(reise, nullptr);
  ASSERT_EQ(reise->posten.size(), 3u);
  EXPECT_EQ(reise->posten[0].name, "01 a.flac");
  EXPECT_EQ(liste.zustand(reise->posten[0]), StueckZustand::wartet());
  EXPECT_EQ(liste.zustand(reise->posten[2]), StueckZustand::bleibt(Auftrag::Absicht::schonAmZiel));
  EXPECT_EQ(f.fusszeile()->haupt()->titel(), QString::fromStdString(QuenlarConverter::lok("knopf.umwandeln")));

  // Return with the focus on "Andere wählen …" presses the main button:
  // the run. The focus goes to nothing of the strip, so that the next
  // Return or Space does not stop it; choosing other files waits.
  f.fusszeile()->zielwahl()->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(tabZu(f.auswahlzeile()->knopf()));
  taste(f, Qt::Key_Return);
  EXPECT_EQ(waehler->quellenFragen, 0);
  EXPECT_TRUE(f.modell().laeuft());
  EXPECT_NE(QApplication::focusWidget(), f.fusszeile()->laufLeiste()->knopf());
  EXPECT_FALSE(f.auswahlzeile()->knopf()->isEnabled());
  taste(f, Qt::Key_Return);
  taste(f, Qt::Key_Space);
  EXPECT_FALSE(f.modell().haeltAn());
  ASSERT_TRUE(warte([&] { return !f.modell().laeuft(); }, 300));
  ASSERT_TRUE(f.modell().feier());
  EXPECT_EQ(f.modell().feier()->stuecke, 3);
  EXPECT_FALSE(f.modell().feier()->angehalten);
  ASSERT_NE(f.fertigBild(), nullptr);
  EXPECT_TRUE(f.fertigBild()->isVisible());

  for (const std::string& ziel : {album + "/01 a (432 Hz).flac", album + "/02 b (432 Hz).flac", lose + "/ohne (432 Hz).flac"})
    EXPECT_TRUE(fs::is_regular_file(ziel)) << ziel;
  EXPECT_FALSE(fs::exists(album + "/03 c (432 Hz).flac"));

  // The completion screen closes; the rows show what was done.
  QTest::keyClick(&f, Qt::Key_Escape);
  EXPECT_EQ(f.fertigBild(), nullptr);
  for (const auto& g : liste.gruppen())
    for (const auto& p : g.posten)
      EXPECT_EQ(liste.zustand(p), p.name == "03 c.flac" ? StueckZustand::bleibt(Auftrag::Absicht::schonAmZiel)
                                                        : StueckZustand::fertig())
          << p.name;
  // The album's card: everything done, its border green.
  std::vector<StueckZustand> zs;
  for (const auto& p : reise->posten) zs.push_back(liste.zustand(p));
  EXPECT_TRUE(AlbumKarte::werte(zs).gruenerRand());

  // The selection row counts what was done.
  EXPECT_TRUE(f.auswahlzeile()->zusammenfassung()->text().startsWith(
      "3 " + QString::fromStdString(QuenlarConverter::lok("liste.zahl.fertig"))))
      << f.auswahlzeile()->zusammenfassung()->text().toStdString();
  // Nothing is left to convert: the main button offers a new dry run, and
  // Return does not convert the same files again.
  EXPECT_TRUE(f.auswahlzeile()->knopf()->isEnabled());
  EXPECT_EQ(f.fusszeile()->haupt()->titel(), QString::fromStdString(QuenlarConverter::lok("knopf.probelauf")));
  const auto vorher = fs::last_write_time(album + "/01 a (432 Hz).flac");
  taste(f, Qt::Key_Return);
  ASSERT_TRUE(warte([&] { return !f.modell().laeuft(); }, 120));
  EXPECT_FALSE(f.modell().feier());
  EXPECT_EQ(fs::last_write_time(album + "/01 a (432 Hz).flac"), vorher);
}

TEST_F(FensterLauf, AnhaltenMitDemKnopfDerLaufleiste) {
  const std::string a = clitest::ordner(t_ / "Album");
  for (int i = 1; i <= 5; ++i) clitest::musik(a + "/0" + std::to_string(i) + ".flac", 440.0, 4.0);
  Hauptfenster f;
  f.modell().setzeGleichzeitig(1);
  zeige(f);
  f.modell().uebernimm(QStringList{QString::fromStdString(a)});
  QTest::mouseClick(f.fusszeile()->haupt(), Qt::LeftButton);
  ASSERT_TRUE(warte([&] { return !f.modell().laeuft(); }, 120));
  ASSERT_EQ(f.ergebnisliste()->anzahlPosten(), 5u);

  QTest::mouseClick(f.fusszeile()->haupt(), Qt::LeftButton);
  // Stopped once the first file (an album of its own) is written: the stop
  // keeps it and gives up the stretch in work.
  ASSERT_TRUE(warte([&] { return !f.modell().fertig().empty(); }, 120));
  ASSERT_TRUE(f.fusszeile()->zeigtLauf());
  Knopf* halt = f.fusszeile()->laufLeiste()->knopf();
  ASSERT_TRUE(halt->aktiv());
  QTest::mouseClick(halt, Qt::LeftButton, {}, halt->kapsel().center().toPoint());
  EXPECT_TRUE(f.modell().haeltAn());
  EXPECT_FALSE(halt->aktiv());
  EXPECT_EQ(halt->titel(), QString::fromStdString(QuenlarConverter::lok("knopf.haeltAn")));
  ASSERT_TRUE(warte([&] { return !f.modell().laeuft(); }, 300));
  ASSERT_TRUE(f.modell().feier());
  EXPECT_TRUE(f.modell().feier()->angehalten);
  EXPECT_GE(f.modell().feier()->stuecke, 1);
  EXPECT_LT(f.modell().feier()->stuecke, 5);
  int fertig = 0, warten = 0;
  for (const auto& p : f.modell().posten()) {
    const StueckZustand z = f.ergebnisliste()->zustand(p);
    fertig += z == StueckZustand::fertig();
    warten += z == StueckZustand::wartet();
  }
  EXPECT_EQ(fertig, f.modell().feier()->stuecke);
  EXPECT_EQ(fertig + warten, 5);
}

TEST_F(FensterLauf, SchliessenWaehrendDesLaufsHaeltErstAn) {
  const std::string a = clitest::ordner(t_ / "Album");
  for (int i = 1; i <= 4; ++i) clitest::musik(a + "/0" + std::to_string(i) + ".flac", 440.0, 4.0);
  auto* f = new Hauptfenster;
  QPointer<Hauptfenster> fenster(f);
  f->modell().setzeGleichzeitig(1);
  zeige(*f);
  f->modell().uebernimm(QStringList{QString::fromStdString(a)});
  f->modell().probelauf();
  ASSERT_TRUE(warte([&] { return !f->modell().laeuft(); }, 120));
  f->modell().wandle();
  ASSERT_TRUE(warte([&] { return !f->modell().inArbeit().empty(); }, 120));
  QPointer<Modell> m(&f->modell());

  // The window stays, saying that it stops, until the run has stopped.
  EXPECT_FALSE(f->close());
  EXPECT_TRUE(f->isVisible());
  EXPECT_TRUE(m->haeltAn());
  EXPECT_EQ(f->fusszeile()->laufLeiste()->knopf()->titel(),
            QString::fromStdString(QuenlarConverter::lok("knopf.haeltAn")));
  ASSERT_TRUE(warte([&] { return !fenster->isVisible(); }, 300));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(warte([&] { return m.isNull(); }, 30));  // the model has ended with the task
  // What was converted is whole; nothing is left half written.
  for (const auto& e : fs::directory_iterator(a)) EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
  delete f;
}
