// The main window over its model, on the offscreen platform: which form
// the content takes, drags and drops of files anywhere on the window, the
// fixed states for pictures (a running state, a completion record, a
// title), the keys (Return starts, Escape closes the completion screen and
// the filing sheet, Tab reaches every control), and the window drawn in
// its states in both appearances.
#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QToolTip>

#include <algorithm>
#include <array>
#include <set>

#include "ConverterKern/ablage/Wurzeln.h"
#include "QuenlarConverter/fenster/Ablagefeld.h"
#include "QuenlarConverter/fenster/Auswahlzeile.h"
#include "QuenlarConverter/fenster/bausteine/Auftritt.h"
#include "QuenlarConverter/fenster/bausteine/Balken.h"
#include "QuenlarConverter/fenster/einsortieren/Einsortierblatt.h"
#include "QuenlarConverter/fenster/karten/Ergebnisliste.h"
#include "QuenlarConverter/fenster/bausteine/Fensterfarben.h"
#include "QuenlarConverter/fenster/feier/FertigBild.h"
#include "QuenlarConverter/fenster/Fusszeile.h"
#include "QuenlarConverter/fenster/bausteine/Knopf.h"
#include "QuenlarConverter/fenster/Kopfzeile.h"
#include "QuenlarConverter/fenster/LaufLeiste.h"
#include "QuenlarConverter/fenster/bausteine/Ring.h"
#include "QuenlarConverter/fenster/bausteine/Schaltflaeche.h"
#include "QuenlarConverter/fenster/bausteine/Textzeile.h"
#include "QuenlarConverter/fenster/bausteine/Verweis.h"
#include "QuenlarConverter/fenster/bausteine/Vorlage.h"
#include "QuenlarConverter/fenster/testhilfe/FensterTestHilfe.h"
#include "QuenlarConverter/gemeinsam/Programmtexte.h"
#include "TovraneCore/Leistenfarbe.h"
#include "TovraneCore/Texte.h"
#include "TovraneCore/Stil/Stimmungswahl.h"

using namespace fenstertest;

namespace {

QString lok(const char* k) { return QString::fromStdString(QuenlarConverter::lok(k)); }

const QString eingang = QStringLiteral("/home/nutzer/Musik/Neu eingetroffen");

// Sends a drag of `urls` over the window and, with `fallen`, drops it.
bool ziehe(Hauptfenster& f, const QList<QUrl>& urls, QPoint wo, bool fallen, const QString& textStatt = {}) {
  QMimeData daten;
  if (textStatt.isEmpty()) {
    daten.setUrls(urls);
  } else {
    daten.setText(textStatt);
  }
  QDragEnterEvent rein(wo, Qt::CopyAction, &daten, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&f, &rein);
  if (!rein.isAccepted() || !fallen) return rein.isAccepted();
  QDropEvent drop(QPointF(wo), Qt::CopyAction, &daten, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&f, &drop);
  return drop.isAccepted();
}

class Fenster : public FensterTest {
 protected:
  void zeige(Hauptfenster& f) {
    f.resize(760, 560);
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
  }
};

}  // namespace

TEST_F(Fenster, LeerMitKopfAblagefeldUndFusszeileInRuhe) {
  Hauptfenster f;
  zeige(f);
  EXPECT_EQ(f.windowTitle(), "QUENLAR Converter");
  EXPECT_EQ(f.kopfzeile()->titel()->text(), "QUENLAR Converter");
  EXPECT_EQ(f.kopfzeile()->untertitel()->text(), lok("kopf.untertitel"));
  EXPECT_FALSE(f.zeigtListe());
  EXPECT_TRUE(f.ablagefeld()->isVisible());
  EXPECT_EQ(f.ablagefeld()->ersteZeile()->text(), lok("ablage.titel"));
  EXPECT_EQ(f.ablagefeld()->zweiteZeile()->text(), lok("ablage.formate"));
  EXPECT_FALSE(f.ablagefeld()->eingangKnopf()->isVisible());
  EXPECT_FALSE(f.fusszeile()->zeigtLauf());
  EXPECT_EQ(f.fusszeile()->haupt()->titel(), lok("knopf.probelauf"));
  EXPECT_FALSE(f.fusszeile()->haupt()->isEnabled());  // nothing chosen
  EXPECT_FALSE(f.fusszeile()->bericht()->isVisible());
  EXPECT_FALSE(f.fusszeile()->zusammenfassung()->isVisible());
  EXPECT_GE(f.minimumWidth(), 720);
  EXPECT_GE(f.minimumHeight(), 480);
}

TEST_F(Fenster, ZiehenHebtHervorUndFallenlassenUebergibtDieOrte) {
  testhilfe::TempOrdner t("quenlar-fenster-ziehen");
  const std::string b = t / "b.flac", a = t / "a.flac";
  testhilfe::schreibeText(a, "x");
  testhilfe::schreibeText(b, "x");
  Hauptfenster f;
  zeige(f);
  // Text without file locations is no drop for the window.
  EXPECT_FALSE(ziehe(f, {}, QPoint(300, 300), false, "nur Text"));
  EXPECT_FALSE(f.zieheDarueber());

  const QList<QUrl> urls = {QUrl::fromLocalFile(QString::fromStdString(b)), QUrl::fromLocalFile(QString::fromStdString(a))};
  EXPECT_TRUE(ziehe(f, urls, QPoint(300, 300), false));
  EXPECT_TRUE(f.zieheDarueber());
  EXPECT_TRUE(f.ablagefeld()->aktiv());
  // The drop zone turns gold: its border at the inset, left of the middle.
  QImage hervor = f.grab().toImage();
  const QPoint rand = f.ablagefeld()->mapTo(&f, QPoint(int(Ablagefeld::randAbstand) + 1, f.ablagefeld()->height() / 2));
  EXPECT_LE(qttest::abstand(hervor.pixelColor(rand * hervor.devicePixelRatio()), Farben::gold(&f)), 40);
  QDragLeaveEvent raus;
  QCoreApplication::sendEvent(&f, &raus);
  EXPECT_FALSE(f.zieheDarueber());
  EXPECT_FALSE(f.ablagefeld()->aktiv());

  // Dropped in reverse order: taken sorted by path.
  EXPECT_TRUE(ziehe(f, urls, QPoint(300, 300), true));
  EXPECT_FALSE(f.zieheDarueber());
  EXPECT_EQ(f.modell().quellen(), (QStringList{QString::fromStdString(a), QString::fromStdString(b)}));
  EXPECT_EQ(f.modell().titel(), "2 Auswahl");
  EXPECT_EQ(f.ablagefeld()->ersteZeile()->text(), "2 Auswahl");
  EXPECT_EQ(f.ablagefeld()->zweiteZeile()->text(), lok("ablage.bereit"));
  EXPECT_TRUE(f.fusszeile()->haupt()->isEnabled());
}

TEST_F(Fenster, FallenlassenAufDieListeGehtAnsModell) {
  testhilfe::TempOrdner t("quenlar-fenster-liste");
  Hauptfenster f(beispielposten(), eingang);
  zeige(f);
  ASSERT_TRUE(f.zeigtListe());
  // Nothing inside the window takes drops itself: they all reach the window.
  for (QWidget* w : f.findChildren<QWidget*>()) EXPECT_FALSE(w->acceptDrops()) << w->metaObject()->className();
  EXPECT_TRUE(f.acceptDrops());
  const QPoint ueberListe = f.ergebnisliste()->mapTo(&f, f.ergebnisliste()->rect().center());
  EXPECT_TRUE(ziehe(f, {QUrl::fromLocalFile(QString::fromStdString(t.pfad()))}, ueberListe, false));
  // The highlight is the drop zone's alone, and it is not shown now.
  EXPECT_FALSE(f.ablagefeld()->isVisible());
  EXPECT_TRUE(ziehe(f, {QUrl::fromLocalFile(QString::fromStdString(t.pfad()))}, ueberListe, true));
  EXPECT_EQ(f.modell().quellen(), QStringList{QString::fromStdString(t.pfad())});
  EXPECT_FALSE(f.zeigtListe());  // new sources empty the list
}

TEST_F(Fenster, ListeMitAuswahlzeileUndZusammenfassung) {
  Hauptfenster f(beispielposten(), eingang);
  zeige(f);
  EXPECT_TRUE(f.zeigtListe());
  EXPECT_EQ(f.modell().titel(), "Musik");  // no title given: the model's own
  EXPECT_EQ(f.auswahlzeile()->titel()->text(), "Musik");
  EXPECT_EQ(f.auswahlzeile()->anzahl()->text(), "· 6 " + lok("kurz.dateien"));
  // Six decisions, five counted: formatUnbekannt counts in the number only.
  EXPECT_EQ(f.auswahlzeile()->zusammenfassung()->text(),
            "1 " + lok("liste.zahl.umrechnen") + " · 1 " + lok("liste.zahl.amZiel") + " · 1 " +
                lok("liste.zahl.unsicher") + " · 1 " + lok("liste.zahl.sprache") + " · 1 " + lok("liste.zahl.zielDa"));
  EXPECT_EQ(f.fusszeile()->haupt()->titel(), lok("knopf.umwandeln"));
  EXPECT_TRUE(f.fusszeile()->bericht()->isVisible());
  EXPECT_EQ(f.fusszeile()->zusammenfassung()->text(), f.modell().uebersicht());
  EXPECT_EQ(f.fusszeile()->zusammenfassung()->toolTip(), f.modell().uebersicht());
  EXPECT_EQ(f.ergebnisliste()->gruppen().size(), 4u);  // three folders of untagged files, one album

  Hauptfenster mitTitel(beispielposten(), eingang, std::nullopt, std::nullopt, std::nullopt, "Sommer");
  EXPECT_EQ(mitTitel.modell().titel(), "Sommer");

  // Another target empties the list: back to the drop zone and the dry run.
  f.fusszeile()->zielwahl()->setzeGewaehlt("528");
  EXPECT_EQ(f.modell().zielID(), "528");
  EXPECT_FALSE(f.zeigtListe());
  EXPECT_EQ(f.fusszeile()->haupt()->titel(), lok("knopf.probelauf"));
}

TEST_F(Fenster, ZusammenfassungNichtBeiKeinemGezaehltenPosten) {
  Hauptfenster f({posten("/M/a.flac", Absicht::keinTon), posten("/M/b.flac", Absicht::keinTon)}, eingang);
  zeige(f);
  EXPECT_FALSE(f.auswahlzeile()->zusammenfassung()->isVisible());
  EXPECT_EQ(f.auswahlzeile()->anzahl()->text(), "· 2 " + lok("kurz.dateien"));
}

TEST_F(Fenster, FesterLaufzustand) {
  const Postenliste l = laufposten();
  std::vector<Auftrag::Kennung> lauf;
  for (const auto& p : l)
    if (p.absicht == Absicht::umrechnen) lauf.push_back(p.id());
  LaufVorgabe v;
  v.inArbeit = {lauf[2], lauf[3]};
  v.fertig = {lauf[0], lauf[1]};
  v.teil = {{lauf[2], 0.4}};
  v.gesamt = 0.85;
  v.sekunden = 70;
  Hauptfenster f(l, eingang, std::nullopt, std::nullopt, v);
  Vorlage::setze(&f, true);
  zeige(f);
  EXPECT_TRUE(f.modell().laeuft());
  EXPECT_FALSE(f.modell().vorbereiten());
  ASSERT_TRUE(f.fusszeile()->zeigtLauf());
  const LaufLeiste& leiste = *f.fusszeile()->laufLeiste();
  EXPECT_DOUBLE_EQ(leiste.stand().wert, 0.7);
  EXPECT_EQ(leiste.stand().fertigZahl, 2);
  // The total is the list's items to convert, not a bare 1 ("2 of 1").
  EXPECT_EQ(leiste.stand().gesamt, 7);
  EXPECT_EQ(leiste.zaehler()->text(), QString::fromStdString(QuenlarConverter::lok("lauf.zaehler", 2, 7)));
  EXPECT_DOUBLE_EQ(leiste.ring()->wert(), 0.7);
  EXPECT_DOUBLE_EQ(leiste.balken()->wert(), 0.7);
  EXPECT_EQ(leiste.titel()->text(), lok("lauf.titel"));
  EXPECT_FALSE(leiste.rest()->text().isEmpty());  // 70 s for 70 %: about half a minute left
  EXPECT_TRUE(f.modell().laufBeginn().has_value());
  EXPECT_NEAR(double(f.modell().laufBeginn()->secsTo(QDateTime::currentDateTime())), 70, 2);
  EXPECT_EQ(f.ergebnisliste()->zustand(l[2]), StueckZustand::laeuft(0.4));
  EXPECT_EQ(f.ergebnisliste()->zustand(l[3]), StueckZustand::laeuft(0));
  EXPECT_EQ(f.ergebnisliste()->zustand(l[0]), StueckZustand::fertig());
  EXPECT_EQ(f.ergebnisliste()->zustand(l[4]), StueckZustand::bleibt(Absicht::schonAmZiel));
  // A picture: nothing sweeps.
  EXPECT_FALSE(leiste.balken()->schimmert());
}

TEST_F(Fenster, AbschlusszeileMitBerichtsverweis) {
  Hauptfenster f({}, eingang, Modell::Abschluss{"2 Alben · 18 Stücke", "/home/nutzer/Musik-432/Bericht.txt"});
  zeige(f);
  EXPECT_TRUE(f.ablagefeld()->zeigtAbschluss());
  EXPECT_EQ(f.ablagefeld()->ersteZeile()->text(), "2 Alben · 18 Stücke");
  EXPECT_TRUE(f.ablagefeld()->bericht()->isVisible());
  EXPECT_EQ(f.ablagefeld()->bericht()->toolTip(), "Bericht.txt");
  EXPECT_TRUE(f.ablagefeld()->eingangKnopf()->isVisible());
  EXPECT_EQ(f.ablagefeld()->eingangKnopf()->titel(),
            QString::fromStdString(QuenlarConverter::lok("knopf.eingang", std::string("Neu eingetroffen"))));
  // Without a report: no link; with a title: the title, not the closing line.
  f.modell().setzeAbschluss(Modell::Abschluss{"1 Album · 1 Stück", std::nullopt});
  EXPECT_FALSE(f.ablagefeld()->bericht()->isVisible());
  f.modell().setzeTitel("Neu");
  EXPECT_FALSE(f.ablagefeld()->zeigtAbschluss());
  EXPECT_EQ(f.ablagefeld()->ersteZeile()->text(), "Neu");
  EXPECT_FALSE(f.ablagefeld()->eingangKnopf()->isVisible());
}

TEST_F(Fenster, FertigBildDecktDenInhaltBisEscapeOderWeiter) {
  const Feier feier{3, 1, 0, 12, "432", false, std::nullopt};
  Hauptfenster f(beispielposten(), eingang, std::nullopt, feier);
  zeige(f);
  ASSERT_NE(f.fertigBild(), nullptr);
  EXPECT_EQ(f.fertigBild()->feier(), feier);
  // It covers everything under the header.
  const QRect deckt(f.fertigBild()->mapTo(&f, QPoint(0, 0)), f.fertigBild()->size());
  EXPECT_EQ(deckt.top(), f.kopfzeile()->height());
  EXPECT_EQ(deckt.bottom(), f.height() - 1);
  EXPECT_EQ(deckt.width(), f.width());

  QTest::keyClick(&f, Qt::Key_Escape);
  EXPECT_FALSE(f.modell().feier());
  EXPECT_EQ(f.fertigBild(), nullptr);
  EXPECT_TRUE(f.zeigtListe());

  // The continue button clears the record.
  f.modell().setzeFeier(feier);
  ASSERT_NE(f.fertigBild(), nullptr);
  Knopf* weiter = f.fertigBild()->weiterKnopf();
  ASSERT_NE(weiter, nullptr);
  weiter->click();
  EXPECT_FALSE(f.modell().feier());
  EXPECT_EQ(f.fertigBild(), nullptr);
}

// The completion screen comes in and goes out faded and scaled from 0.98
// about its centre, on the window's clock.
TEST_F(Fenster, FertigBildKommtUndGehtMitBlendeUndSkala) {
  const Feier feier{3, 1, 0, 12, "432", false, std::nullopt};
  Hauptfenster f(beispielposten(), eingang);
  zeige(f);
  f.modell().setzeFeier(feier);
  ASSERT_NE(f.fertigBild(), nullptr);
  QPointer<QWidget> deckel = f.fertigBild()->parentWidget();
  QPointer<Auftritt> rein = qobject_cast<Auftritt*>(deckel->graphicsEffect());
  ASSERT_TRUE(rein);
  EXPECT_EQ(rein->stand(), 0);
  EXPECT_DOUBLE_EQ(rein->skala(), 0.98);
  ASSERT_TRUE(warte([&] { return !rein || rein->stand() > 0.2; }, 5));
  if (rein && rein->stand() < 1) {
    EXPECT_GT(rein->skala(), 0.98);
    EXPECT_LT(rein->skala(), 1);
  }
  // At its end the screen is drawn as it is.
  ASSERT_TRUE(warte([&] { return deckel->graphicsEffect() == nullptr; }, 5));

  f.modell().setzeFeier(std::nullopt);
  ASSERT_TRUE(deckel);
  QPointer<Auftritt> raus = qobject_cast<Auftritt*>(deckel->graphicsEffect());
  ASSERT_TRUE(raus);
  EXPECT_EQ(raus->stand(), 1);
  ASSERT_TRUE(warte([&] { return deckel.isNull(); }, 5));
}

TEST_F(Fenster, ReturnStartetDenProbelauf) {
  testhilfe::TempOrdner t("quenlar-fenster-return");
  Hauptfenster f;
  zeige(f);
  QTest::keyClick(&f, Qt::Key_Return);  // nothing chosen: the button is disabled
  EXPECT_FALSE(f.modell().laeuft());
  f.modell().uebernimm(QStringList{QString::fromStdString(t.pfad())});
  bool lief = false;
  QObject::connect(&f.modell(), &Modell::laeuftGeaendert, [&] { lief = lief || f.modell().laeuft(); });
  QTest::keyClick(&f, Qt::Key_Return);
  EXPECT_TRUE(lief);
  ASSERT_TRUE(warte([&] { return !f.modell().laeuft(); }, 30));
  EXPECT_EQ(f.modell().stand(), f.modell().uebersicht());  // an empty folder: 0 files
}

TEST_F(Fenster, TabErreichtJedesBedienelement) {
  Hauptfenster f(beispielposten(), eingang);
  zeige(f);
  QApplication::setActiveWindow(&f);
  f.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
  f.fusszeile()->zielwahl()->setFocus();
  std::set<QWidget*> erreicht;
  for (int i = 0; i < 30; ++i) {
    erreicht.insert(QApplication::focusWidget());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
  for (QWidget* w : std::vector<QWidget*>{f.fusszeile()->zielwahl(), f.fusszeile()->einsortieren(),
                                          f.fusszeile()->bericht(), f.fusszeile()->haupt(), f.auswahlzeile()->knopf(),
                                          f.ergebnisliste()})
    EXPECT_TRUE(erreicht.count(w)) << w->metaObject()->className();

  // The drop zone's buttons, with an inbox and a report link.
  Hauptfenster leer({}, eingang, Modell::Abschluss{"x", "/tmp/b.txt"});
  zeige(leer);
  QApplication::setActiveWindow(&leer);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&leer));
  leer.fusszeile()->zielwahl()->setFocus();
  erreicht.clear();
  for (int i = 0; i < 30; ++i) {
    erreicht.insert(QApplication::focusWidget());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
  for (QWidget* w : std::vector<QWidget*>{leer.ablagefeld()->eingangKnopf(), leer.ablagefeld()->waehlenKnopf(),
                                          leer.ablagefeld()->bericht(), leer.fusszeile()->einsortieren()})
    EXPECT_TRUE(erreicht.count(w)) << w->metaObject()->className();
  // The disabled main button is skipped.
  EXPECT_FALSE(erreicht.count(leer.fusszeile()->haupt()));
}

TEST_F(Fenster, EinsortierblattOeffnetUndEscapeSchliesstEs) {
  Hauptfenster f(beispielposten(), eingang);
  zeige(f);
  QTest::mouseClick(f.fusszeile()->einsortieren(), Qt::LeftButton);
  Einsortierblatt* blatt = nullptr;
  ASSERT_TRUE(warte([&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* b = qobject_cast<Einsortierblatt*>(w); b && b->isVisible()) blatt = b;
    return blatt != nullptr;
  }, 5));
  EXPECT_EQ(blatt->parentWidget(), &f);
  EXPECT_EQ(blatt->windowModality(), Qt::WindowModal);
  QPointer<Einsortierblatt> offen(blatt);
  QTest::keyClick(blatt, Qt::Key_Escape);
  EXPECT_TRUE(offen.isNull() || !offen->isVisible());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(offen.isNull());  // closed and gone
}

TEST_F(Fenster, SchliessenGibtDasModellFrei) {
  auto* f = new Hauptfenster;
  zeige(*f);
  QPointer<Modell> m(&f->modell());
  f->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(m.isNull());
  delete f;
}

TEST_F(Fenster, MeldungenDesModellsStehenInDerFusszeile) {
  testhilfe::TempOrdner t("quenlar-fenster-meldung");
  // An inbox that has gone: the button says why nothing happens.
  Hauptfenster f({}, QString::fromStdString(t / "Eingang fehlt"));
  zeige(f);
  EXPECT_FALSE(f.fusszeile()->zusammenfassung()->isVisible());
  QTest::mouseClick(f.ablagefeld()->eingangKnopf(), Qt::LeftButton);
  EXPECT_TRUE(f.fusszeile()->zusammenfassung()->isVisible());
  EXPECT_EQ(f.fusszeile()->zusammenfassung()->text(),
            QString::fromStdString(QuenlarConverter::lok("eingang.weg", std::string("Eingang fehlt"))));

  // With a list: the summary, until the model reports something else.
  Hauptfenster liste(beispielposten(), eingang);
  zeige(liste);
  EXPECT_EQ(liste.fusszeile()->zusammenfassung()->text(), liste.modell().uebersicht());
  liste.modell().setzeStand("Bericht: QUENLAR-Bericht.txt");
  EXPECT_EQ(liste.fusszeile()->zusammenfassung()->text(), "Bericht: QUENLAR-Bericht.txt");
  EXPECT_EQ(liste.fusszeile()->zusammenfassung()->toolTip(), "Bericht: QUENLAR-Bericht.txt");

  // Another target empties the list: the line of the old one goes with it.
  liste.modell().setzeZielID("528");
  EXPECT_TRUE(liste.modell().stand().isEmpty());
  EXPECT_FALSE(liste.fusszeile()->zusammenfassung()->isVisible());
  // New sources: the report line of the last ones goes too.
  liste.modell().setzeStand("Bericht: QUENLAR-Bericht.txt");
  liste.modell().uebernimm(QStringList{QString::fromStdString(t.pfad())});
  EXPECT_TRUE(liste.modell().stand().isEmpty());
  EXPECT_FALSE(liste.fusszeile()->zusammenfassung()->isVisible());
}

TEST_F(Fenster, AblehnungStehtGanzInDerFusszeile) {
  // A refused run says why in the status line: the whole reason, readable
  // inside the window, however long the paths in it are; the summary stays.
  testhilfe::TempOrdner t("quenlar-fenster-ablehnung");
  const std::string lang = t / "Eingang mit einem recht langen Namen/noch eine Ebene";
  const std::optional<std::string> grund =
      Ablage::pruefeWurzeln({.eingang = lang, .erledigt = lang + "/Erledigt"}).nein;
  ASSERT_TRUE(grund);
  const QString zeile = QString::fromStdString("✘ " + *grund);
  Hauptfenster f(beispielposten(), eingang);
  zeige(f);
  f.modell().setzeStand(zeile);
  QApplication::processEvents();

  const auto ganzLesbar = [&](const Textzeile* z) {
    if (!z->isVisible() || z->gezeigt() != zeile) return false;
    if (!QRect(QPoint(0, 0), f.size()).contains(QRect(z->mapTo(&f, QPoint(0, 0)), z->size()))) return false;
    if (z->hasHeightForWidth()) return z->height() >= z->heightForWidth(z->width());
    return QFontMetricsF(z->schrift()).horizontalAdvance(zeile) <= z->width();
  };
  const QList<Textzeile*> zeilen = f.fusszeile()->findChildren<Textzeile*>();
  EXPECT_TRUE(std::any_of(zeilen.begin(), zeilen.end(), ganzLesbar));
  EXPECT_EQ(f.fusszeile()->zusammenfassung()->text(), f.modell().uebersicht());

  // A run that starts takes the line away with the row at rest; another
  // message replaces it.
  f.modell().setzeLaeuft(true);
  EXPECT_FALSE(std::any_of(zeilen.begin(), zeilen.end(), [&](const Textzeile* z) { return z->isVisible() && z->text() == zeile; }));
  f.modell().setzeLaeuft(false);
  f.modell().setzeStand("Bericht: QUENLAR-Bericht.txt");
  EXPECT_FALSE(std::any_of(zeilen.begin(), zeilen.end(), [&](const Textzeile* z) { return z->isVisible() && z->text() == zeile; }));
  EXPECT_EQ(f.fusszeile()->zusammenfassung()->text(), "Bericht: QUENLAR-Bericht.txt");
}

TEST_F(Fenster, TooltipsInDenFarbenDesFensters) {
  Hauptfenster f;
  const QColor grund = QToolTip::palette().color(QPalette::ToolTipBase);
  const QColor text = QToolTip::palette().color(QPalette::ToolTipText);
  EXPECT_NE(grund, QColor(0xff, 0xff, 0xdc));  // the platform's yellow
  EXPECT_LT(qttest::abstand(grund, Systemfarben::fenster(Erscheinungen::von(&f))), 60);
  EXPECT_GE(Kontrast::verhaeltnis(text, grund), Leistenfarbe::mindestKontrast);
}

TEST_F(Fenster, EineDateiHeisstEineDatei) {
  const Postenliste alle = beispielposten();
  Hauptfenster f(Postenliste(alle.begin(), alle.begin() + 1), eingang);
  zeige(f);
  const QString datei = QStringLiteral("· 1 ") + lok("kurz.datei");
  EXPECT_EQ(f.auswahlzeile()->anzahl()->text(), datei);
  Hauptfenster zwei(Postenliste(alle.begin(), alle.begin() + 2), eingang);
  EXPECT_EQ(zwei.auswahlzeile()->anzahl()->text(), QStringLiteral("· 2 ") + lok("kurz.dateien"));
}

// One word per state in every language: the footer's summary and the
// selection row count each decision with the same word, a row names it
// with that word too, a row of a file retuned before never says what a
// file converted now says, and a file is a "track" wherever the English
// window counts one.
TEST(Zustandswoerter, EinWortJeZustandInJederSprache) {
  // {footer, selection row, row}; an empty key: that place has no word of its own.
  const std::vector<std::array<const char*, 3>> zustaende = {
      {"kurz.amZiel", "liste.zahl.amZiel", ""},
      {"kurz.bereits", "liste.zahl.umgestimmt", "stueck.umgestimmt"},
      {"kurz.unsicher", "liste.zahl.unsicher", "stueck.unsicher"},
      {"kurz.sprache", "liste.zahl.sprache", "stueck.sprache"},
      {"kurz.ausgenommen", "liste.zahl.ausgenommen", ""},
      {"kurz.zielVorhanden", "liste.zahl.zielDa", ""},
      {"kurz.fehler", "liste.zahl.fehler", ""},
      {"kurz.umzurechnen", "liste.zahl.umrechnen", ""},
      {"kurz.umgestimmt", "liste.zahl.fertig", ""},
  };
  for (const char* sprache : {"de", "en"}) {
    Texte::setzeSprache(sprache);
    auto wort = [](const char* k) { return QuenlarConverter::lok(k); };
    for (const auto& [fuss, zeile, reihe] : zustaende) {
      EXPECT_EQ(wort(fuss), wort(zeile)) << sprache << ": " << fuss << " / " << zeile;
      if (*reihe) EXPECT_EQ(wort(reihe), wort(zeile)) << sprache << ": " << reihe << " / " << zeile;
    }
    EXPECT_NE(wort("stueck.umgestimmt"), wort("kurz.umgestimmt")) << sprache;
  }
  Texte::setzeSprache("en");
  for (const auto& [k, zahl] : {std::pair{"abschluss.stueck", false}, {"abschluss.stuecke", true},
                                {"karte.stuecke.eins", false}, {"karte.stuecke.mehrere", true},
                                {"feier.stueck", false}, {"feier.stuecke", false}}) {
    const std::string w = zahl ? QuenlarConverter::lok(k, 2) : QuenlarConverter::lok(k);
    EXPECT_EQ(w.find("piece"), std::string::npos) << k << ": " << w;
    EXPECT_NE(QString::fromStdString(w).toLower().indexOf("track"), -1) << k << ": " << w;
  }
  Texte::setzeSprache("");
}
