// The window's own chooser: what it lists of a folder (from the folder's
// bytes, so a name that is not UTF-8 is listed and chosen as exactly its
// bytes), in which order, typed locations, the folder kind, the keys, and a
// folder that cannot be read.
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <cerrno>
#include <filesystem>

#include "QuenlarConverter/fenster/plattform/Ordnerdialog.h"
#include "QuenlarConverter/fenster/testhilfe/FensterTestHilfe.h"
#include "QuenlarConverter/fenster/testhilfe/Waehlerbedienung.h"
#include "QuenlarConverter/fenster/waehler/Ordnerliste.h"
#include "QuenlarConverter/fenster/waehler/Wahldialog.h"
#include "QuenlarConverter/fenster/waehler/Wahlliste.h"
#include "QuenlarConverter/modell/Pfadtext.h"
#include "TovraneCore/Stil/Stilfarben.h"

using namespace fenstertest;

namespace {

const std::string cafe = "Caf\xe9";  // Latin-1, as an old file manager or a copied disc names it

class Waehlen : public FensterTest {
 protected:
  void SetUp() override {
    FensterTest::SetUp();
    for (const char* o : {"Album", "album 2", "Album 10", ".versteckt"}) std::filesystem::create_directories(t_ / o);
    std::filesystem::create_directories(t_ / cafe);
    for (const char* d : {"Lied 10.flac", "Lied 9.flac", "b.WAV", "a.flac", "notiz.txt", ".verborgen.flac"})
      testhilfe::schreibeText(t_ / d, "x");
    testhilfe::schreibeText(t_ / cafe + "/Lied.flac", "x");
  }
  // A path of the fixture as the window holds it.
  QString q(const std::string& name) const { return Pfadtext::text(name.empty() ? t_.pfad() : t_ / name); }

  testhilfe::TempOrdner t_{"quenlar-wahl"};
  const std::vector<Wahldialog::Filter> filter_{{"Musik", {"flac", "wav"}}, {"Alle Dateien", {}}};
};

// Makes `d` the active window and waits for its listing.
void zeige(Wahldialog& d) {
  d.show();
  QApplication::setActiveWindow(&d);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
  ASSERT_TRUE(gelesen(d));
}

}  // namespace

TEST_F(Waehlen, ListetOrdnerZuerstWieMenschenSortierenOhneVersteckte) {
  ::mkfifo((t_ / "rohr").c_str(), 0600);  // neither a folder nor a file
  std::filesystem::create_symlink(t_ / "weg", t_ / "kaputt.flac");
  const Ordnerinhalt inhalt = Ordnerliste::lies(t_.pfad());
  EXPECT_EQ(inhalt.fehler, 0);
  std::vector<std::string> namen;
  for (const Ordnereintrag& e : inhalt.eintraege) {
    namen.push_back(e.name);
    EXPECT_EQ(e.anzeige, Pfadtext::text(e.name));
    EXPECT_EQ(e.ordner, std::filesystem::is_directory(t_ / e.name)) << e.name;
  }
  EXPECT_EQ(namen, (std::vector<std::string>{"Album", "album 2", "Album 10", cafe, "a.flac", "b.WAV", "Lied 9.flac",
                                             "Lied 10.flac", "notiz.txt"}));

  const Ordnerinhalt fehlt = Ordnerliste::lies(t_ / "nicht da");
  EXPECT_EQ(fehlt.fehler, ENOENT);
  EXPECT_TRUE(fehlt.eintraege.empty());
}

TEST_F(Waehlen, LeserBeantwortetNurDieNeuesteFrageUndGehtOhneZuWarten) {
  Ordnerleser leser;
  std::vector<std::string> antworten;
  QObject::connect(&leser, &Ordnerleser::gelesen, [&](const Ordnerinhalt& i) { antworten.push_back(i.ordner); });
  leser.frage(t_ / "Album");
  leser.frage(t_ / cafe);
  EXPECT_TRUE(leser.liest());
  ASSERT_TRUE(warte([&] { return !leser.liest(); }, 20));
  QCoreApplication::processEvents();  // an overtaken answer would be posted by now
  EXPECT_EQ(antworten, std::vector<std::string>{t_ / cafe});
  // A reader that goes while its thread lists leaves the answer behind.
  for (int i = 0; i < 20; ++i) {
    auto weg = std::make_unique<Ordnerleser>();
    weg->frage(t_.pfad());
  }
  QCoreApplication::processEvents();
}

TEST_F(Waehlen, GetippteOrteWerdenPfade) {
  ::setenv("HOME", t_.pfad().c_str(), 1);
  const std::string hier = t_ / "Album";
  const struct {
    const char* getippt;
    std::string pfad;
  } faelle[] = {
      {"", ""},
      {"~", t_.pfad()},
      {"~/Album/", t_ / "Album"},
      {"/", "/"},
      {"/usr//./lib/../share/", "/usr/share"},
      {"..", t_.pfad()},
      {"../album 2", t_ / "album 2"},
      {".", hier},
      {"~nutzer", hier + "/~nutzer"},
  };
  for (const auto& f : faelle)
    EXPECT_EQ(Ordnerliste::aufgeloest(QString::fromUtf8(f.getippt), hier), f.pfad) << f.getippt;
  // The bytes of a name that is not UTF-8 survive the field.
  EXPECT_EQ(Ordnerliste::aufgeloest(Pfadtext::text("../" + cafe + "/"), hier), t_ / cafe);
}

TEST_F(Waehlen, CafeWirdGelistetUndAlsSeineBytesGewaehlt) {
  Wahldialog d(Wahldialog::Art::quellen, "Musik wählen", "Auswählen");
  d.setzeFilter(filter_);
  d.geheZu(q(""));
  zeige(d);
  // Shown with its odd byte as a replacement mark, which the field and the
  // list keep as the byte.
  ASSERT_TRUE(d.namen().contains(Pfadtext::text(cafe)));
  EXPECT_TRUE(d.namen().contains("Album 10"));
  EXPECT_FALSE(d.namen().contains("notiz.txt"));  // the music filter
  EXPECT_FALSE(d.namen().contains(".versteckt"));
  EXPECT_FALSE(d.namen().contains(".verborgen.flac"));

  // Into it by keyboard: the keys start in the location field, Tab leads
  // to the list, type-ahead and Return open the folder.
  ASSERT_EQ(QApplication::focusWidget(), d.findChild<QLineEdit*>("ort"));
  taste(Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), d.findChild<Wahlliste*>("liste"));
  tippe("Caf");
  taste(Qt::Key_Return);
  ASSERT_TRUE(gelesen(d));
  EXPECT_EQ(Pfadtext::roh(d.ordner()), t_ / cafe);
  EXPECT_EQ(d.namen(), QStringList{"Lied.flac"});
  EXPECT_EQ(d.findChild<QLineEdit*>("ort")->text(), q(cafe));
  EXPECT_TRUE(d.isVisible());

  // Back up: the folder it came from is chosen; Tab to the confirm button
  // (list → filter → cancel → confirm) and Space take it as it is.
  taste(Qt::Key_Backspace);
  ASSERT_TRUE(gelesen(d));
  EXPECT_EQ(Pfadtext::roh(d.ordner()), t_.pfad());
  taste(Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget()->objectName(), "filter");
  taste(Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget()->objectName(), "abbrechen");
  taste(Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget()->objectName(), "bestaetigen");
  taste(Qt::Key_Space);
  EXPECT_EQ(d.result(), QDialog::Accepted);
  ASSERT_EQ(d.gewaehlt().size(), 1);
  EXPECT_EQ(Pfadtext::roh(d.gewaehlt().front()), t_ / cafe);
}

TEST_F(Waehlen, DateiImCafeUndMehrereAufEinmal) {
  for (bool mehrere : {false, true}) {
    Wahldialog d(Wahldialog::Art::quellen, "Musik wählen", "Auswählen");
    d.setzeFilter(filter_);
    d.geheZu(mehrere ? q("") : q(cafe));
    zeige(d);
    taste(Qt::Key_Tab);  // from the location field to the list
    if (mehrere) {
      // The last two files, in the list's order (9 before 10); Return with
      // more than one folder chosen confirms.
      taste(Qt::Key_End);
      taste(Qt::Key_Up, Qt::ShiftModifier);
      taste(Qt::Key_Return);
      EXPECT_EQ(d.gewaehlt(), (QStringList{q("Lied 9.flac"), q("Lied 10.flac")}));
    } else {
      taste(Qt::Key_Down);
      taste(Qt::Key_Return);
      ASSERT_EQ(d.gewaehlt().size(), 1);
      EXPECT_EQ(Pfadtext::roh(d.gewaehlt().front()), t_ / cafe + "/Lied.flac");
    }
    EXPECT_EQ(d.result(), QDialog::Accepted);
  }
}

TEST_F(Waehlen, ErsteTasteBeginntAmRandDerListe) {
  // The list takes the focus when its rows are already there (a folder
  // listed before the chooser shows): the first Down chooses the first row,
  // the first Up the last.
  for (bool runter : {true, false}) {
    Wahldialog d(Wahldialog::Art::quellen, "Musik wählen", "Auswählen");
    d.setzeFilter(filter_);
    d.geheZu(q(cafe));
    ASSERT_TRUE(gelesen(d));
    zeige(d);
    auto* liste = d.findChild<Wahlliste*>("liste");
    taste(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), liste);
    taste(runter ? Qt::Key_Down : Qt::Key_Up);
    EXPECT_EQ(liste->gewaehlteZeilen(), std::vector<int>{0});
    taste(Qt::Key_Return);
    EXPECT_EQ(d.gewaehlt(), QStringList{q(cafe + "/Lied.flac")});
  }
}

TEST_F(Waehlen, DoppelklickOeffnetOrdnerUndNimmtDatei) {
  Wahldialog d(Wahldialog::Art::quellen, "Musik wählen", "Auswählen");
  d.setzeFilter(filter_);
  d.geheZu(q(""));
  zeige(d);
  auto* liste = d.findChild<Wahlliste*>("liste");
  const auto doppelklick = [&](const QString& name) {
    const int zeile = static_cast<int>(d.namen().indexOf(name));
    ASSERT_GE(zeile, 0) << name.toStdString();
    // As a display sends it: a click, then the second press as a double click.
    const QPoint mitte = liste->visualRect(liste->model()->index(zeile, 0)).center();
    QTest::mouseClick(liste->viewport(), Qt::LeftButton, {}, mitte);
    QTest::mouseDClick(liste->viewport(), Qt::LeftButton, {}, mitte);
  };
  doppelklick(Pfadtext::text(cafe));
  ASSERT_TRUE(gelesen(d));
  EXPECT_EQ(Pfadtext::roh(d.ordner()), t_ / cafe);
  EXPECT_TRUE(d.isVisible());
  doppelklick("Lied.flac");
  EXPECT_EQ(d.result(), QDialog::Accepted);
  EXPECT_EQ(d.gewaehlt(), QStringList{q(cafe + "/Lied.flac")});
}

TEST_F(Waehlen, FokusringNurNachDerTastatur) {
  Wahldialog d(Wahldialog::Art::quellen, "Musik wählen", "Auswählen");
  d.setzeFilter(filter_);
  d.geheZu(q(""));
  zeige(d);
  auto* liste = d.findChild<Wahlliste*>("liste");
  // The ring runs along the list's edge: the colour half-way down its left side.
  const auto rand = [&] {
    const QImage b = liste->viewport()->grab().toImage();
    return b.pixelColor(1, b.height() / 2);
  };
  const QColor ring = Systemfarben::fokus(Erscheinungen::von(&d));
  QTest::mouseClick(liste->viewport(), Qt::LeftButton, {}, liste->visualRect(liste->model()->index(0, 0)).center());
  ASSERT_EQ(QApplication::focusWidget(), liste);
  EXPECT_GT(qttest::abstand(rand(), ring), 60);
  taste(Qt::Key_Tab);
  taste(Qt::Key_Tab, Qt::ShiftModifier);
  ASSERT_EQ(QApplication::focusWidget(), liste);
  EXPECT_LE(qttest::abstand(rand(), ring), 40);
}

TEST_F(Waehlen, FilterMusikOderAlleDateien) {
  Wahldialog d(Wahldialog::Art::quellen, "Musik wählen", "Auswählen");
  d.setzeFilter(filter_);
  d.geheZu(q(""));
  zeige(d);
  EXPECT_EQ(d.filter().front().beschreibung(), "Musik (*.flac *.wav)");
  EXPECT_EQ(d.filter().back().beschreibung(), "Alle Dateien (*)");
  const QStringList musik{"Album", "album 2", "Album 10", Pfadtext::text(cafe), "a.flac", "b.WAV",
                          "Lied 9.flac", "Lied 10.flac"};
  EXPECT_EQ(d.namen(), musik);
  // To the filter row by Tab (location field, list, filter), the next field
  // by the arrow, Space takes it.
  taste(Qt::Key_Tab);
  taste(Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget()->objectName(), "filter");
  taste(Qt::Key_Right);
  taste(Qt::Key_Space);
  EXPECT_EQ(d.filterIndex(), 1);
  EXPECT_EQ(d.namen(), musik + QStringList{"notiz.txt"});
}

TEST_F(Waehlen, OrdnerartGibtEinenOrdnerNieEineDatei) {
  Wahldialog d(Wahldialog::Art::ordner, "Den Ordner der Sammlung wählen", "Wählen");
  d.geheZu(q(""));
  zeige(d);
  EXPECT_EQ(d.windowTitle(), "Den Ordner der Sammlung wählen");
  EXPECT_EQ(d.namen(), (QStringList{"Album", "album 2", "Album 10", Pfadtext::text(cafe)}));

  // A file typed into the field is refused.
  ASSERT_EQ(QApplication::focusWidget()->objectName(), "ort");
  tippe("a.flac");
  taste(Qt::Key_Return);
  ASSERT_TRUE(gelesen(d));
  EXPECT_TRUE(d.isVisible());
  EXPECT_EQ(d.meldung(), "„a.flac“ ist kein Ordner.");
  EXPECT_TRUE(d.gewaehlt().isEmpty());

  // The last folder chosen by the keyboard and confirmed by Return outside the list.
  taste(Qt::Key_Tab);
  taste(Qt::Key_End);
  taste(Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget()->objectName(), "abbrechen");
  taste(Qt::Key_Return);
  ASSERT_EQ(d.gewaehlt().size(), 1);
  EXPECT_EQ(Pfadtext::roh(d.gewaehlt().front()), t_ / cafe);
}

TEST_F(Waehlen, OrdnerfrageOhneDenOrdnerOeffnetImHeimordner) {
  ::setenv("HOME", (t_ / "Album").c_str(), 1);
  QWidget eltern;
  Ordnerdialog dialog(&eltern);
  for (const std::string& gefragt : {t_ / "weg", t_ / "a.flac"}) {
    bediene([&](Wahldialog& d) {
      EXPECT_EQ(d.ordner(), q("Album")) << gefragt;
      taste(Qt::Key_Escape);
    });
    EXPECT_FALSE(dialog.waehleOrdner({Pfadtext::text(gefragt), "Wählen", "Ordner wählen"}));
  }
}

TEST_F(Waehlen, OhneWahlGiltDerGezeigteOrdner) {
  for (Wahldialog::Art art : {Wahldialog::Art::ordner, Wahldialog::Art::quellen}) {
    Wahldialog d(art, "Wählen", "Wählen");
    d.geheZu(q("Album"));
    zeige(d);
    EXPECT_EQ(d.meldung(), "Hier gibt es nichts zu wählen.");
    taste(Qt::Key_Tab);  // Return in the list
    taste(Qt::Key_Return);
    EXPECT_EQ(d.gewaehlt(), QStringList{q("Album")});
  }
}

TEST_F(Waehlen, GetippterOrtFuehrtHinOderNimmtDieDatei) {
  ::setenv("HOME", t_.pfad().c_str(), 1);
  Wahldialog d(Wahldialog::Art::quellen, "Musik wählen", "Auswählen");
  d.setzeFilter(filter_);
  d.geheZu(q("Album"));
  zeige(d);
  const auto gehe = [&d](const QString& ort) {
    QWidget* feld = QApplication::focusWidget();
    if (feld->objectName() != "ort") {
      taste(Qt::Key_Tab, Qt::ShiftModifier);
      feld = QApplication::focusWidget();
    }
    ASSERT_EQ(feld->objectName(), "ort");
    taste(Qt::Key_A, Qt::ControlModifier);
    tippe(ort);
    taste(Qt::Key_Return);
    ASSERT_TRUE(gelesen(d));
  };
  gehe("~/");
  ASSERT_TRUE(gelesen(d));
  EXPECT_EQ(d.ordner(), q(""));
  EXPECT_EQ(QApplication::focusWidget()->objectName(), "liste");  // on to the list it shows
  gehe("./Album 10/../album 2");
  ASSERT_TRUE(gelesen(d));
  EXPECT_EQ(d.ordner(), q("album 2"));
  gehe("/gibt/es/nicht");
  EXPECT_EQ(d.meldung(), "„/gibt/es/nicht“ gibt es nicht.");
  EXPECT_EQ(d.ordner(), q("album 2"));
  // Alt+Up goes up from the field too.
  taste(Qt::Key_Up, Qt::AltModifier);
  ASSERT_TRUE(gelesen(d));
  EXPECT_EQ(d.ordner(), q(""));
  gehe("notiz.txt");  // a file, even one the filter hides, is taken
  EXPECT_EQ(d.result(), QDialog::Accepted);
  EXPECT_EQ(d.gewaehlt(), QStringList{q("notiz.txt")});
}

TEST_F(Waehlen, AbbrechenGibtNichts) {
  for (bool mitEscape : {true, false}) {
    Wahldialog d(Wahldialog::Art::quellen, "Musik wählen", "Auswählen");
    d.setzeFilter(filter_);
    d.geheZu(q(""));
    zeige(d);
    taste(Qt::Key_Tab);
    taste(Qt::Key_Home);  // a row chosen, then cancelled
    if (mitEscape) {
      taste(Qt::Key_Escape);
    } else {
      QTest::mouseClick(d.findChild<QWidget*>("abbrechen"), Qt::LeftButton);
    }
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_TRUE(d.gewaehlt().isEmpty());
  }
}

TEST_F(Waehlen, UnlesbarerOrdnerSagtEsUndLaesstWeitergehen) {
  std::filesystem::create_directories(t_ / "Zu/innen");
  ASSERT_EQ(::chmod((t_ / "Zu").c_str(), 0), 0);
  ASSERT_EQ(::chmod(t_.pfad().c_str(), 0755), 0);
  // Root reads every folder: the reader's thread (which takes the creating
  // thread's credentials) then lists as nobody, who cannot.
  const bool alsRoot = ::geteuid() == 0;
  if (alsRoot) ::setfsuid(65534);
  Wahldialog d(Wahldialog::Art::quellen, "Musik wählen", "Auswählen");
  if (alsRoot) ::setfsuid(0);
  ASSERT_EQ(::setfsuid(static_cast<uid_t>(-1)), ::geteuid());
  d.setzeFilter(filter_);
  d.geheZu(q("Zu"));
  zeige(d);
  EXPECT_TRUE(d.namen().isEmpty());
  EXPECT_EQ(d.meldung(), "„Zu“ lässt sich nicht lesen.");
  taste(Qt::Key_Tab);  // Backspace outside the field
  taste(Qt::Key_Backspace);
  ASSERT_TRUE(gelesen(d));
  EXPECT_EQ(d.ordner(), q(""));
  EXPECT_EQ(d.meldung(), "");
  EXPECT_TRUE(d.namen().contains("Zu"));
}
