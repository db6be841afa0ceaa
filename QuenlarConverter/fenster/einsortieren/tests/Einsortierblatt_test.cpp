// The filing sheet over a real model: every setting it shows is read from
// the model and written back (and so stored in the settings file), the live
// example follows the pattern key by key and refuses a pattern that names no
// file, the rows come and go with the switches, the warning box appears for
// a collection folder that holds audio files itself, the folder panels go
// through the chooser, and the keyboard reaches everything.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <deque>
#include <filesystem>
#include <set>

#include "ConverterKern/ablage/Einpflegen.h"
#include "ConverterKern/ablage/EinpflegenLauf.h"
#include "ConverterKern/ablage/Ersetzen.h"
#include "QuenlarConverter/fenster/bausteine/Schaltflaeche.h"
#include "QuenlarConverter/fenster/einsortieren/Beispielrechner.h"
#include "QuenlarConverter/fenster/einsortieren/Einsortierblatt.h"
#include "QuenlarConverter/fenster/plattform/Ordnerdialog.h"
#include "QuenlarConverter/fenster/testhilfe/Waehlerbedienung.h"
#include "QuenlarConverter/gemeinsam/Programmtexte.h"
#include "QuenlarConverter/modell/Einstellungsdatei.h"
#include "QuenlarConverter/modell/Ordnermerker.h"
#include "Testhilfe/QtTesthilfe.h"
#include "Testhilfe/QtWarten.h"
#include "Testhilfe/Testhilfe.h"
#include "TovraneCore/Stil/Erscheinung.h"
#include "TovraneCore/Stil/Schalterstil.h"
#include "TovraneCore/Stil/Stilfarben.h"

namespace {

using Auftrag::Absicht;
using testhilfe::TempOrdner;
using fenstertest::bediene;
using fenstertest::taste;

QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& t) { return t.toStdString(); }
QString wort(const char* schluessel) { return q(QuenlarConverter::lok(schluessel)); }

Auftrag::Posten posten(const std::string& pfad, Absicht a, std::optional<std::string> ergebnis = std::nullopt) {
  return Auftrag::Posten{.pfad = pfad, .name = std::filesystem::path(pfad).filename().string(), .format = "FLAC",
                         .gemessenHz = 441.0, .sicherheit = 0.9, .absicht = a, .ergebnisPfad = std::move(ergebnis)};
}

// Answers the folder panels from a list (none: cancelled) and notes the questions.
struct Antworten : Waehler {
  std::deque<std::optional<QString>> ordner;
  std::vector<Ordnerfrage> fragen;
  std::optional<QString> waehleOrdner(const Ordnerfrage& frage) override {
    fragen.push_back(frage);
    if (ordner.empty()) return std::nullopt;
    auto o = ordner.front();
    ordner.pop_front();
    return o;
  }
};

// Every test has a settings folder and a home folder of its own.
class Blatt : public ::testing::Test {
 protected:
  void SetUp() override {
    altHeim_ = qgetenv("HOME");
    ::setenv("XDG_CONFIG_HOME", konfig_.pfad().c_str(), 1);
    ::setenv("HOME", heim_.pfad().c_str(), 1);
    Ordnermerker::vergissAlles();
  }
  void TearDown() override {
    Ordnermerker::vergissAlles();
    ::setenv("HOME", altHeim_.constData(), 1);
  }

  QString heim(const std::string& unter = "") const { return q(heim_.pfad() + (unter.empty() ? "" : "/" + unter)); }
  std::unique_ptr<QSettings> datei() const { return Einstellungsdatei::oeffne(); }

  template <class T = QWidget>
  static T* teil(const Einsortierblatt& b, const char* name) {
    T* w = b.findChild<T*>(QLatin1String(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  static QString text(const Einsortierblatt& b, const char* name) { return teil(b, name)->accessibleName(); }
  static bool zeigt(const Einsortierblatt& b, const char* name) { return teil(b, name)->isVisibleTo(&b); }
  // The example and the warning are worked out off the main thread: waits
  // until those of the latest settings show.
  static bool bereit(const Einsortierblatt& b) { return qttest::warte([&] { return !b.rechnet(); }, 10); }
  static void klicke(Schalterstil* s) { QTest::mouseClick(s, Qt::LeftButton, {}, s->spur().center().toPoint()); }

  QByteArray altHeim_;
  TempOrdner konfig_{"quenlar-blatt-konfig"};
  TempOrdner heim_{"quenlar-blatt-heim"};
};

}  // namespace

TEST_F(Blatt, SchalterSchreibenInsModellUndDieEinstellungen) {
  Modell m;
  m.setzeEingangsordner(heim("Eingang"));
  m.setzeEinpflegen(true);
  Einsortierblatt b(m);
  b.show();
  struct Fall {
    const char* name;
    std::function<bool()> wert;
    const char* schluessel;
  };
  const Fall faelle[] = {
      {"ersetzen", [&] { return m.ersetzen(); }, "ersetzen"},
      {"leeren", [&] { return m.eingangLeeren(); }, "eingangLeeren"},
  };
  // The filing switch last: turned off, it hides the replace switch.
  const Fall einpflegen{"einpflegen", [&] { return m.einpflegen(); }, "einpflegen"};
  for (const Fall& f : {faelle[0], faelle[1], einpflegen}) {
    auto* sch = teil<Schalterstil>(b, f.name);
    ASSERT_TRUE(sch->isVisibleTo(&b)) << f.name;
    for (bool an : {!f.wert(), f.wert()}) {
      klicke(sch);
      EXPECT_EQ(f.wert(), an) << f.name;
      EXPECT_EQ(sch->isChecked(), an) << f.name;
      EXPECT_EQ(datei()->value(f.schluessel).toBool(), an) << f.name;
    }
  }

  // The model changed elsewhere: the switches follow.
  m.setzeEinpflegen(true);
  m.setzeErsetzen(true);
  m.setzeEingangLeeren(true);
  for (const Fall& f : {faelle[0], faelle[1], einpflegen})
    EXPECT_TRUE(teil<Schalterstil>(b, f.name)->isChecked()) << f.name;

  // And a model made afresh reads them back.
  Modell neu;
  EXPECT_TRUE(neu.einpflegen());
  EXPECT_TRUE(neu.ersetzen());
  EXPECT_TRUE(neu.eingangLeeren());
}

TEST_F(Blatt, OrdnerUeberDieWahlSetzenUndLoeschen) {
  std::filesystem::create_directories(s(heim("Eingang")));
  std::filesystem::create_directories(s(heim("Sammlung")));
  Modell m;
  m.setzeEinpflegen(true);
  Einsortierblatt b(m);
  auto antworten = std::make_shared<Antworten>();
  b.setzeWaehler(antworten);
  b.show();
  EXPECT_EQ(text(b, "eingangPfad"), wort("blatt.keinEingang"));
  EXPECT_EQ(text(b, "ordnerPfad"), wort("blatt.keinOrdner"));
  EXPECT_FALSE(zeigt(b, "eingangLoeschen"));
  EXPECT_FALSE(zeigt(b, "leeren"));

  // Cancelled panels change nothing.
  teil<QAbstractButton>(b, "eingangWaehlen")->click();
  teil<QAbstractButton>(b, "ordnerWaehlen")->click();
  EXPECT_FALSE(m.eingangsordner());
  EXPECT_FALSE(m.einpflegenOrdner());
  ASSERT_EQ(antworten->fragen.size(), 2u);
  EXPECT_EQ(antworten->fragen[0].frage, wort("blatt.eingangFrage"));
  EXPECT_EQ(antworten->fragen[1].frage, wort("blatt.wohinFrage"));
  EXPECT_EQ(antworten->fragen[0].knopf, wort("blatt.waehlen"));

  antworten->ordner = {heim("Eingang"), heim("Sammlung")};
  teil<QAbstractButton>(b, "eingangWaehlen")->click();
  teil<QAbstractButton>(b, "ordnerWaehlen")->click();
  EXPECT_EQ(m.eingangsordner(), heim("Eingang"));
  EXPECT_EQ(m.einpflegenOrdner(), heim("Sammlung"));
  // Shown with the home folder as "~"; the clear button and the emptying switch appear.
  EXPECT_EQ(text(b, "eingangPfad"), "~/Eingang");
  EXPECT_EQ(text(b, "ordnerPfad"), "~/Sammlung");
  EXPECT_TRUE(zeigt(b, "eingangLoeschen"));
  EXPECT_TRUE(zeigt(b, "leeren"));
  EXPECT_EQ(datei()->value("eingangsordner").toString(), heim("Eingang"));
  EXPECT_EQ(datei()->value("einpflegenOrdner").toString(), heim("Sammlung"));

  // Emptying on: the hint names the default done folder beside the inbox.
  klicke(teil<Schalterstil>(b, "leeren"));
  ASSERT_TRUE(m.erledigtVorgabe());
  const QString erledigt = q(std::filesystem::path(s(*m.erledigtVorgabe())).filename().string());
  EXPECT_EQ(text(b, "leerenHinweis"), q(QuenlarConverter::lok("blatt.leerenHinweis", s(erledigt))));
  m.setzeErledigtOrdner(heim("Fertig abgelegt"));
  EXPECT_EQ(text(b, "leerenHinweis"), q(QuenlarConverter::lok("blatt.leerenHinweis", "Fertig abgelegt")));

  // Clearing the inbox forgets it and hides what belongs to it.
  teil<QAbstractButton>(b, "eingangLoeschen")->click();
  EXPECT_FALSE(m.eingangsordner());
  EXPECT_FALSE(datei()->contains("eingangsordner"));
  EXPECT_FALSE(datei()->contains("eingangsordner.lesezeichen"));
  EXPECT_FALSE(zeigt(b, "eingangLoeschen"));
  EXPECT_FALSE(zeigt(b, "leeren"));
  EXPECT_EQ(text(b, "eingangPfad"), wort("blatt.keinEingang"));
}

TEST_F(Blatt, SicherungDerSammlungHinterEinemVerweis) {
  // A library chosen through a link: the hint names the folder the run puts
  // the originals in, beside the library the link leads to.
  const std::string sammlung = s(heim("Musik/Sammlung"));
  std::filesystem::create_directories(sammlung);
  std::filesystem::create_directory_symlink(sammlung, s(heim("S")));
  Modell m;
  Einsortierblatt b(m);
  m.setzeEinpflegen(true);
  m.setzeEinpflegenOrdner(heim("S"));
  m.setzeErsetzen(true);
  ASSERT_TRUE(zeigt(b, "ersetzenHinweis"));
  const std::string sicherung = Ersetzen::sicherungswurzel(std::filesystem::canonical(sammlung).string(), "432");
  EXPECT_EQ(text(b, "ersetzenHinweis"), q(QuenlarConverter::lok("blatt.ersetzenHinweis", sicherung)));
}

TEST_F(Blatt, ZeilenKommenUndGehenMitDenSchaltern) {
  Modell m;
  Einsortierblatt b(m);  // laid out without being shown
  const char* nurBeimEinpflegen[] = {"ordnerzeile", "ersetzenzeile", "musterzeile", "vorschauzeile"};
  for (const char* n : nurBeimEinpflegen) EXPECT_FALSE(zeigt(b, n)) << n;
  EXPECT_TRUE(zeigt(b, "eingangszeile"));
  EXPECT_TRUE(zeigt(b, "schalterzeile"));
  const int kurz = b.height();

  m.setzeEinpflegen(true);
  for (const char* n : nurBeimEinpflegen) EXPECT_TRUE(zeigt(b, n)) << n;
  EXPECT_FALSE(zeigt(b, "ersetzenHinweis"));
  EXPECT_GT(b.height(), kurz + 100);
  EXPECT_EQ(b.width(), Einsortierblatt::breite);

  m.setzeEinpflegenOrdner(heim("Sammlung"));
  m.setzeErsetzen(true);
  EXPECT_FALSE(zeigt(b, "musterzeile"));
  EXPECT_FALSE(zeigt(b, "vorschauzeile"));
  ASSERT_TRUE(zeigt(b, "ersetzenHinweis"));
  const std::string sicherung = Ersetzen::sicherungswurzel(s(heim("Sammlung")), "432");
  EXPECT_EQ(text(b, "ersetzenHinweis"), q(QuenlarConverter::lok("blatt.ersetzenHinweis", sicherung)));

  // Drawn as the pictures draw it, everything shown lies inside the sheet
  // (nothing cut off at its foot) at the sheet's own size.
  ASSERT_TRUE(bereit(b));
  const QSize groesse = b.size();
  const QImage bild = qttest::bildVon(b, Erscheinung::hell);
  EXPECT_EQ(bild.size(), groesse * 2);
  EXPECT_EQ(b.size(), groesse);
  for (QWidget* w : b.findChildren<QWidget*>()) {
    if (!w->isVisibleTo(&b) || w->size().isEmpty()) continue;
    const QRect r(w->mapTo(&b, QPoint(0, 0)), w->size());
    EXPECT_TRUE(b.rect().contains(r)) << w->metaObject()->className() << " " << s(w->objectName());
    if (w->hasHeightForWidth()) {
      EXPECT_GE(w->height(), w->heightForWidth(w->width())) << s(w->accessibleName());
    }
  }
}

TEST_F(Blatt, BeispielFolgtDemMusterTasteFuerTaste) {
  Modell m;
  m.setzeEinpflegen(true);
  m.setzeMuster(q(Einpflegen::musterVorgabe));
  Einsortierblatt b(m);
  ASSERT_TRUE(bereit(b));
  EXPECT_EQ(b.beispiel(), "<Ordner>/Clara Wendt/Lichter über dem Wasser (432 Hz)/07 Morgenlied.flac     (Beispiel)");

  b.show();
  auto* feld = teil<QLineEdit>(b, "muster");
  EXPECT_EQ(feld->text(), q(Einpflegen::musterVorgabe));
  feld->selectAll();
  QTest::keyClick(feld, Qt::Key_Delete);
  QSignalSpy aenderungen(&m, &Modell::musterGeaendert);
  QTest::keyClicks(feld, "Alles");
  EXPECT_EQ(aenderungen.count(), 5);  // one per key
  EXPECT_EQ(m.muster(), "Alles");
  EXPECT_EQ(datei()->value("einpflegenMuster").toString(), "Alles");
  ASSERT_TRUE(bereit(b));
  EXPECT_EQ(b.beispiel(), "<Ordner>/Alles     (Beispiel)");  // no placeholders: unchanged

  m.setzeEinpflegenOrdner(heim("Sammlung"));
  QTest::keyClicks(feld, "/{stimmung}-{nr}.{endung}");
  ASSERT_TRUE(bereit(b));
  EXPECT_EQ(b.beispiel(), "~/Sammlung/Alles/432-07.flac     (Beispiel)");
  EXPECT_FALSE(b.musterFehler());

  // A pattern that names no file: refused in German, and no run files with it.
  feld->selectAll();
  QTest::keyClick(feld, Qt::Key_Delete);
  QTest::keyClicks(feld, "/./");
  ASSERT_TRUE(b.musterFehler());
  EXPECT_EQ(b.musterFehler(), q(*Einpflegen::pruefeMuster("/./")));
  ASSERT_TRUE(bereit(b));
  EXPECT_TRUE(b.beispiel().startsWith(*b.musterFehler()));
  EXPECT_TRUE(b.beispiel().endsWith(wort("blatt.musterGesperrt")));
  EXPECT_TRUE(zeigt(b, "ablehnung"));
  EXPECT_FALSE(zeigt(b, "beispiel"));
  m.uebernimm(QStringList{heim()});
  m.wandle();
  EXPECT_FALSE(m.laeuft());
  EXPECT_EQ(m.stand(), "✘ " + *b.musterFehler());
  for (int i = 0; i < 3; ++i) QTest::keyClick(feld, Qt::Key_Backspace);
  QTest::keyClicks(feld, "{titel}");
  EXPECT_FALSE(b.musterFehler());
  ASSERT_TRUE(bereit(b));
  EXPECT_EQ(b.beispiel(), "~/Sammlung/Morgenlied     (Beispiel)");
  EXPECT_FALSE(zeigt(b, "ablehnung"));
}

// The example is not worked out in the change itself (the real target reads
// tags, the warning lists folders): the sheet shows the last answer until
// the worker's arrives, and of quick changes only the newest shows.
TEST_F(Blatt, BeispielKommtVomArbeiterDasNeuesteZaehlt) {
  Modell m;
  m.setzeEinpflegen(true);
  m.setzeMuster("A");
  Einsortierblatt b(m);
  ASSERT_TRUE(bereit(b));
  EXPECT_EQ(b.beispiel(), "<Ordner>/A     (Beispiel)");
  m.setzeMuster("B");
  EXPECT_TRUE(b.rechnet());
  EXPECT_EQ(b.beispiel(), "<Ordner>/A     (Beispiel)");
  for (const char* muster : {"C", "D", "E"}) m.setzeMuster(muster);
  ASSERT_TRUE(bereit(b));
  EXPECT_EQ(b.beispiel(), "<Ordner>/E     (Beispiel)");
}

TEST(Beispielrechner, NurDieNeuesteFrageWirdBeantwortet) {
  Beispielrechner rechner;
  std::vector<QString> antworten;
  QObject::connect(&rechner, &Beispielrechner::beantwortet,
                   [&](const Beispielantwort& a) { antworten.push_back(a.beispiel); });
  for (int i = 0; i < 20; ++i) rechner.frage(Beispielfrage{.muster = "Nr" + std::to_string(i), .ziel = "432"});
  EXPECT_TRUE(rechner.rechnet());
  ASSERT_TRUE(qttest::warte([&] { return !rechner.rechnet(); }, 10));
  QTest::qWait(50);  // nothing older arrives late
  ASSERT_EQ(antworten.size(), 1u);
  EXPECT_EQ(antworten[0], "<Ordner>/Nr19" + wort("blatt.beispielZusatz"));
}

TEST_F(Blatt, NachEinemLaufDasWirklicheZiel) {
  const std::string quelle = s(heim("Eingang/Kuenstlerin/Album/01 Lied.flac"));
  const std::string ergebnis = s(heim("Eingang/Kuenstlerin/Album/01 Lied (432 Hz).flac"));
  Modell m(
      {posten(s(heim("Eingang/Sonst/x.flac")), Absicht::schonAmZiel), posten(quelle, Absicht::umrechnen, ergebnis)},
      heim("Eingang"));
  m.setzeEinpflegen(true);
  m.setzeEinpflegenOrdner(heim("Sammlung"));
  Einsortierblatt b(m);
  const auto ziel = Einpflegen::zielweg(m.posten()[1], s(heim("Sammlung")), s(m.muster()), "432");
  ASSERT_TRUE(ziel);
  ASSERT_TRUE(q(*ziel).startsWith(heim() + "/"));
  ASSERT_TRUE(bereit(b));
  EXPECT_EQ(b.beispiel(), "~" + q(*ziel).mid(heim().size()));
  EXPECT_FALSE(b.beispiel().endsWith("(Beispiel)"));

  // The core forms no path for the item ("{nr}" and no track number): the sample form.
  m.setzeMuster("{nr}");
  ASSERT_TRUE(bereit(b));
  EXPECT_EQ(b.beispiel(), "~/Sammlung/07     (Beispiel)");
}

TEST_F(Blatt, WarnungBeiEinemSammlungsordnerMitTondateien) {
  const std::string album = s(heim("Album"));
  std::filesystem::create_directories(album);
  testhilfe::schreibeText(album + "/01 Lied.flac", "kein Ton");
  const std::string sammlung = s(heim("Sammlung"));
  std::filesystem::create_directories(sammlung + "/Kuenstlerin/Album");
  testhilfe::schreibeText(sammlung + "/Kuenstlerin/Album/01 Lied.flac", "kein Ton");

  Modell m;
  m.setzeEinpflegen(true);
  m.setzeEinpflegenOrdner(q(album));
  Einsortierblatt b(m);
  ASSERT_TRUE(bereit(b));
  ASSERT_TRUE(b.warnung());
  EXPECT_EQ(*b.warnung(), q(*Einpflegen::warnungFuer(album, {})));
  EXPECT_TRUE(b.warnung()->contains("Album"));
  EXPECT_TRUE(zeigt(b, "warnbox"));
  EXPECT_EQ(text(b, "warnung"), *b.warnung());
  const int mitWarnung = b.height();

  m.setzeEinpflegenOrdner(q(sammlung));
  ASSERT_TRUE(bereit(b));
  EXPECT_FALSE(b.warnung());
  EXPECT_FALSE(zeigt(b, "warnbox"));
  EXPECT_LT(b.height(), mitWarnung);

  // A folder that cannot be listed, or filing off: no warning either.
  m.setzeEinpflegenOrdner(heim("gibt es nicht"));
  ASSERT_TRUE(bereit(b));
  EXPECT_FALSE(b.warnung());
  m.setzeEinpflegenOrdner(q(album));
  m.setzeEinpflegen(false);
  ASSERT_TRUE(bereit(b));
  EXPECT_FALSE(b.warnung());
  EXPECT_FALSE(zeigt(b, "warnbox"));
}

TEST_F(Blatt, KnoepfeDesFenstersUndDerFokusBleibtNachDemEntfernen) {
  Modell m;
  m.setzeEingangsordner(heim("Eingang"));
  Einsortierblatt b(m);
  // The window's own buttons, no stock ones.
  EXPECT_TRUE(b.findChildren<QPushButton*>().isEmpty());
  EXPECT_EQ(teil<Schaltflaeche>(b, "fertig")->art(), Schaltflaeche::Art::vorrang);
  // The pattern field's focus frame and selection in the window's colour,
  // not the platform's blue, in either appearance of the window beneath.
  for (const Erscheinung e : {Erscheinung::hell, Erscheinung::dunkel}) {
    QWidget fenster;
    Erscheinungen::setze(&fenster, e);
    Einsortierblatt blatt(m, &fenster);
    EXPECT_EQ(teil(blatt, "muster")->palette().color(QPalette::Highlight), Systemfarben::fokus(e));
  }
  b.show();
  QApplication::setActiveWindow(&b);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&b));
  teil(b, "eingangLoeschen")->setFocus(Qt::TabFocusReason);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  QTest::qWait(300);  // Space clicks on release
  ASSERT_FALSE(m.eingangsordner());
  // The button went with the inbox; the focus stays in the sheet, on its neighbour.
  EXPECT_EQ(QApplication::focusWidget(), teil(b, "eingangWaehlen"));
}

TEST_F(Blatt, TastaturTabEscapeUndEnter) {
  Modell m;
  m.setzeEingangsordner(heim("Eingang"));
  m.setzeEinpflegen(true);
  const char* bedienbar[] = {"eingangLoeschen", "eingangWaehlen", "leeren", "einpflegen",
                             "ordnerWaehlen",   "ersetzen",       "muster", "fertig"};
  {
    Einsortierblatt b(m);
    b.show();
    QApplication::setActiveWindow(&b);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&b));
    teil(b, "eingangLoeschen")->setFocus(Qt::TabFocusReason);
    std::set<QString> erreicht;
    for (int i = 0; i < 2 * static_cast<int>(std::size(bedienbar)); ++i) {
      ASSERT_NE(QApplication::focusWidget(), nullptr);
      erreicht.insert(QApplication::focusWidget()->objectName());
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    for (const char* n : bedienbar) EXPECT_TRUE(erreicht.count(n)) << n;

    // Space flips a switch; Return on it presses the done button instead.
    auto* ersetzen = teil<Schalterstil>(b, "ersetzen");
    ersetzen->setFocus(Qt::TabFocusReason);
    QTest::keyClick(ersetzen, Qt::Key_Space);
    EXPECT_TRUE(m.ersetzen());
    QTest::keyClick(ersetzen, Qt::Key_Return);
    EXPECT_TRUE(m.ersetzen());
    EXPECT_FALSE(b.isVisible());
    EXPECT_EQ(b.result(), QDialog::Accepted);
  }
  m.setzeErsetzen(false);
  // Enter in the pattern field presses the done button; the keypad's Enter
  // comes with the keypad's mark.
  for (const Qt::KeyboardModifier mit : {Qt::NoModifier, Qt::KeypadModifier}) {
    SCOPED_TRACE(mit == Qt::KeypadModifier ? "keypad" : "plain");
    Einsortierblatt b(m);
    b.show();
    QApplication::setActiveWindow(&b);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&b));
    auto* feld = teil<QLineEdit>(b, "muster");
    feld->setFocus(Qt::TabFocusReason);
    QTest::keyClick(feld, Qt::Key_Enter, mit);
    EXPECT_FALSE(b.isVisible());
    EXPECT_EQ(b.result(), QDialog::Accepted);
  }
  {
    // Escape closes it; what was set stays set.
    Einsortierblatt b(m);
    b.show();
    QApplication::setActiveWindow(&b);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&b));
    klicke(teil<Schalterstil>(b, "ersetzen"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(b.isVisible());
    EXPECT_EQ(b.result(), QDialog::Rejected);
    EXPECT_TRUE(m.ersetzen());
  }
}

TEST_F(Blatt, OrdnerdialogWaehltEinenOrdnerOderNichts) {
  std::filesystem::create_directories(s(heim("Sammlung/Tief")));
  testhilfe::schreibeText(s(heim("Sammlung/lied.flac")), "x");
  QWidget eltern;
  Ordnerdialog dialog(&eltern);
  const Waehler::Ordnerfrage frage{heim("Sammlung"), "Wählen", "Den Ordner der Sammlung wählen"};
  for (bool annehmen : {false, true}) {
    bediene([&](Wahldialog& d) {
      EXPECT_EQ(d.art(), Wahldialog::Art::ordner);
      EXPECT_EQ(d.windowTitle(), frage.frage);
      EXPECT_EQ(d.ordner(), heim("Sammlung"));
      EXPECT_EQ(d.namen(), QStringList{"Tief"});  // folders only
      if (annehmen) {
        taste(Qt::Key_Tab);  // from the location field to the list
        taste(Qt::Key_Down);
        taste(Qt::Key_Tab);
        taste(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget()->objectName(), "bestaetigen");
        taste(Qt::Key_Space);
      } else {
        taste(Qt::Key_Escape);
      }
    });
    const std::optional<QString> gewaehlt = dialog.waehleOrdner(frage);
    if (annehmen) {
      EXPECT_EQ(gewaehlt, heim("Sammlung/Tief"));
    } else {
      EXPECT_FALSE(gewaehlt);
    }
  }
}
