// The window pictures' scenes and samples, drawn on the offscreen platform:
// the sample lists as the pictures need them (kinds, numbers, writing
// systems, Linux paths, new identities on every call), the scenes in their
// order with their states (the running state's sets and overall value, the
// closing line, the completion record), every window scene drawn in both
// appearances at its size with every text inside its box, the filing-sheet
// picture, the store samples in German and English, and the failure of a
// folder that does not exist.
#include <QApplication>
#include <QImage>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <set>

#include "ConverterKern/ablage/Einpflegen.h"
#include "ConverterKern/allgemein/Sprache.h"
#include "QuenlarConverter/fenster/Auswahlzeile.h"
#include "QuenlarConverter/fenster/Fusszeile.h"
#include "QuenlarConverter/fenster/Hauptfenster.h"
#include "QuenlarConverter/fenster/LaufLeiste.h"
#include "QuenlarConverter/fenster/abbild/Abbild.h"
#include "QuenlarConverter/fenster/abbild/Beispiele.h"
#include "QuenlarConverter/fenster/bausteine/Knopf.h"
#include "QuenlarConverter/fenster/bausteine/Schaltflaeche.h"
#include "QuenlarConverter/fenster/bausteine/Textzeile.h"
#include "QuenlarConverter/fenster/einsortieren/Einsortierblatt.h"
#include "QuenlarConverter/fenster/feier/FertigBild.h"
#include "QuenlarConverter/fenster/karten/Ergebnisliste.h"
#include "QuenlarConverter/fenster/karten/StueckZeile.h"
#include "QuenlarConverter/fenster/testhilfe/FensterTestHilfe.h"
#include "QuenlarConverter/gemeinsam/Programmtexte.h"
#include "TovraneCore/Stil/Abbildner.h"
#include "QuenlarConverter/fenster/bausteine/Fensterfarben.h"
#include "TovraneCore/Pfadteile.h"
#include "TovraneCore/Texte.h"
#include "TovraneCore/Utf8.h"
#include "TovraneCore/plattform/Heimordner.h"

using namespace fenstertest;
using Art = Abbild::Szene::Art;

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// Looks a scene up by name. The result refers into alle, so the caller must keep that vector alive
// as long as it uses the scene; the tests hold it in a local for this reason.
const Abbild::Szene& szene(const std::vector<Abbild::Szene>& alle, const std::string& name) {
  const auto it = std::find_if(alle.begin(), alle.end(), [&](const Abbild::Szene& s) { return s.name == name; });
  EXPECT_NE(it, alle.end()) << name;
  return *it;
}

// The items of a run list: those to convert, in list order.
std::vector<Auftrag::Kennung> laufliste(const Postenliste& l) {
  // Positions in the result differ from those in the item list as soon as an item is skipped. With
  // the fifth of eight items at the target, r[4] is l[5] and r[5] is l[6].
  std::vector<Auftrag::Kennung> r;
  for (const auto& p : l)
    if (p.absicht == Absicht::umrechnen) r.push_back(p.id());
  return r;
}

// The expected fields of one sample item. hz and sicherheit are empty for an item without a
// measurement, such as the WMA file.
struct Stueck {
  std::string name;
  std::string format;
  std::optional<double> hz, sicherheit;
  Absicht absicht;
  std::optional<std::string> bemerkung;
};

// Compares a list with its expected items field by field. A wrong length ends this function before
// any index is used, but ASSERT_EQ returns from here only, so the calling test goes on.
void vergleiche(const Postenliste& l, const std::vector<Stueck>& soll) {
  ASSERT_EQ(l.size(), soll.size());
  for (size_t i = 0; i < l.size(); ++i) {
    SCOPED_TRACE(l[i].pfad);
    EXPECT_EQ(l[i].name, soll[i].name);
    EXPECT_EQ(l[i].format, soll[i].format);
    EXPECT_EQ(l[i].gemessenHz, soll[i].hz);
    EXPECT_EQ(l[i].sicherheit, soll[i].sicherheit);
    EXPECT_EQ(l[i].absicht, soll[i].absicht);
    EXPECT_EQ(l[i].bemerkung, soll[i].bemerkung);
    // No sample carries a result path, not even the one whose target already exists: that decision
    // shows in absicht and bemerkung alone.
    EXPECT_FALSE(l[i].ergebnisPfad);
    EXPECT_EQ(l[i].gedaempftUm, 0);
  }
}

// Adds nothing to its base. TEST_F makes a new fixture object for each test, but settings of the
// whole process, such as the text language and the standard appearance, outlast it and have to be
// put back by the test that changes them.
class Bilder : public FensterTest {};

}  // namespace

TEST_F(Bilder, BeispiellistenWieDieBilderSieBrauchen) {
  const std::string m = "/home/nutzer/Musik/";
  const Postenliste b = Abbild::beispielposten();
  // Three rows take the name from the list itself, so for them the name comparison cannot fail and
  // only the other fields count. The long name and the ALAC name are checked by length or ending
  // below. The unsure item's remark shows its certainty as a percentage: 0.06 becomes 6.0.
  vergleiche(b, {
                    {"04 - Marta Kron - Nordwind.flac", "FLAC", 441.0, 0.85, Absicht::umrechnen, "441.0 → 432.0 Hz"},
                    {"05 - Marta Kron - Glas.flac", "FLAC", 431.8, 0.98, Absicht::schonAmZiel, lok("grund.amZiel", 431.8, 432.0)},
                    {b[2].name, "FLAC", 438.2, 0.06, Absicht::unsicher, lok("grund.unsicher", 438.2, 6.0)},
                    {b[3].name, "ALAC", 442.7, 0.04, Absicht::sprache, lok("grund.sprache")},
                    {"07 - Nocturne in Es.flac", "FLAC", 440.0, 0.96, Absicht::zielVorhanden,
                     lok("grund.zielVorhanden", std::string("07 - Nocturne in Es (432 Hz).flac"))},
                    {b[5].name, "WMA", std::nullopt, std::nullopt, Absicht::formatUnbekannt, lok("grund.korb1")},
                });
  EXPECT_EQ(Utf8::zeichenzahl(b[2].name), 78u);  // too long for one line
  EXPECT_TRUE(Pfadteile::endetAuf(b[2].name, ".flac"));
  EXPECT_TRUE(Pfadteile::endetAuf(b[3].name, ".m4a"));
  EXPECT_EQ(b[5].pfad, m + b[5].name);  // directly in the music folder
  for (const auto& p : b) {
    // rfind with start position 0 can match only at the very beginning, so a result of 0 means
    // that the path starts with m; otherwise it is npos. The same prefix test is used throughout
    // these tests.
    EXPECT_EQ(p.pfad.rfind(m, 0), 0u) << p.pfad;
    EXPECT_EQ(Pfadteile::name(p.pfad), p.name);
  }

  const Postenliste s = Abbild::schriftposten();
  ASSERT_EQ(s.size(), 7u);
  // Runs parallel to the list and to bereiche below, so all three must keep the same order of
  // writing systems.
  const double schriftHz[] = {441.0, 439.8, 431.9, 442.3, 440.2, 438.9, 443.1};
  // A letter of each writing system: Cyrillic, Japanese, Arabic, Hebrew,
  // Chinese, Korean, Thai.
  const std::pair<char32_t, char32_t> bereiche[] = {{0x0400, 0x04FF}, {0x3040, 0x30FF}, {0x0600, 0x06FF}, {0x0590, 0x05FF},
                                                    {0x4E00, 0x9FFF}, {0xAC00, 0xD7AF}, {0x0E00, 0x0E7F}};
  for (size_t i = 0; i < s.size(); ++i) {
    SCOPED_TRACE(s[i].name);
    // Here the name is not the last part of the path: the path is a plain number, while the
    // writing system stands in the name only.
    EXPECT_EQ(s[i].pfad, "/a/" + std::to_string(i + 1) + ".flac");
    EXPECT_TRUE(Pfadteile::endetAuf(s[i].name, ".flac"));
    EXPECT_EQ(s[i].gemessenHz, schriftHz[i]);
    // Only the fifth item, the Chinese one, is marked as having an incomplete source.
    EXPECT_EQ(s[i].quelleUnvollstaendig, i == 4);
    // Whole code points instead of UTF-16 units, so that a character outside the basic plane, such
    // as the emoji, stays one value and is not split into two surrogates.
    const QList<uint> cps = q(s[i].name).toUcs4();
    // One letter in the range is enough, since every name also contains Latin characters, at least
    // its ending. Japanese is recognised by its kana, because its kanji would fall into the range
    // that stands for Chinese.
    EXPECT_TRUE(std::any_of(cps.begin(), cps.end(),
                            [&](uint c) { return c >= bereiche[i].first && c <= bereiche[i].second; }));
  }
  EXPECT_EQ(s[6].format, "ALAC");
  EXPECT_NE(s[6].name.find("🎉"), std::string::npos);
  EXPECT_NE(s[6].name.find("Live"), std::string::npos);

  const Postenliste l = Abbild::laufposten();
  ASSERT_EQ(l.size(), 8u);
  // The fifth value, 432.1, belongs to the item at the target. The comparison below is exact, so a
  // changed sample value needs the same change here.
  const double laufHz[] = {441.2, 440.8, 441.0, 440.6, 432.1, 430.4, 430.5, 430.2};
  for (size_t i = 0; i < l.size(); ++i) {
    EXPECT_EQ(l[i].gemessenHz, laufHz[i]);
    EXPECT_EQ(l[i].sicherheit, 0.93);
    EXPECT_EQ(l[i].absicht, i == 4 ? Absicht::schonAmZiel : Absicht::umrechnen);
    // The item at the target carries the same form of remark as the others, here "432.1 → 432.0
    // Hz", unlike the one in beispielposten(), whose remark is the text for its reason.
    EXPECT_EQ(l[i].bemerkung, Texte::formatiere("%.1f → 432.0 Hz", laufHz[i]));
  }
  EXPECT_EQ(l[5].name.rfind("1-01 ", 0), 0u);

  const Postenliste p = Abbild::listenposten();
  ASSERT_EQ(p.size(), 7u);
  // Read together with cd: three playlist entries without a disc, then the album as disc 1 track
  // 1, disc 2 track 1, disc 1 track 2, disc 2 track 2. Sorting by track number alone would
  // therefore mix the discs.
  const char* nr[] = {"1", "3", "1", "1", "1", "2", "2"};
  const char* cd[] = {nullptr, nullptr, nullptr, "1", "2", "1", "2"};
  for (size_t i = 0; i < p.size(); ++i) {
    SCOPED_TRACE(p[i].name);
    EXPECT_EQ(p[i].pfad.rfind("/home/nutzer/Musik-432-Eingang/", 0), 0u);
    EXPECT_EQ(p[i].stueckNr, nr[i]);
    // A null entry means that the item must have no disc number. It is turned into nullopt first,
    // because a std::string must not be built from a null pointer.
    EXPECT_EQ(p[i].cdNr, cd[i] ? std::optional<std::string>(cd[i]) : std::nullopt);
    EXPECT_EQ(p[i].albumkuenstler, p[i].kuenstler);
    // Items 0 to 2 are compared with the first playlist entry, items 3 to 6 with the first album
    // track, so each group has to share one album value.
    EXPECT_EQ(p[i].album, p[i < 3 ? 0 : 3].album);
  }
  // The call gets nothing but the path, so the path alone must tell a playlist entry from an album
  // track.
  EXPECT_EQ(Einpflegen::listenordner(p[0].pfad).has_value(), true);
  EXPECT_EQ(Einpflegen::listenordner(p[3].pfad).has_value(), false);
  EXPECT_EQ(p[4].name.find(' '), std::string::npos);  // off the pattern
  // The last item, disc 2 track 2, repeats the title of disc 1 track 1 with the addition, so the
  // two titles are related but not equal.
  EXPECT_EQ(p[6].titel, *p[3].titel + " (Live)");
  // A set drops duplicates, so a size of 3 proves that the three artists differ.
  EXPECT_EQ((std::set<std::string>{*p[0].kuenstler, *p[1].kuenstler, *p[2].kuenstler}).size(), 3u);

  // New identities on every access; Linux places only.
  EXPECT_NE(Abbild::beispielposten()[0].id(), Abbild::beispielposten()[0].id());
  // The home and volume folders of macOS must not appear in any sample path; the six lists here
  // are all that the samples offer.
  for (const auto& liste : {b, s, l, p, Abbild::storeposten(), Abbild::storeliste()})
    for (const auto& x : liste) {
      EXPECT_EQ(x.pfad.find("/Users/"), std::string::npos) << x.pfad;
      EXPECT_EQ(x.pfad.find("/Volumes/"), std::string::npos) << x.pfad;
    }
  EXPECT_EQ(Abbild::sammlung().left(7), "/media/");
  EXPECT_TRUE(Abbild::sammlung().endsWith("/Music"));
}

TEST_F(Bilder, SzenenInIhrerReihenfolgeMitIhrenZustaenden) {
  const std::vector<Abbild::Szene> s = Abbild::szenen();
  std::vector<std::string> namen;
  for (const auto& x : s) namen.push_back(x.name);
  // The order is that of the vector, not of the numbers in the names: 8-liste comes before
  // 7-fertig.
  EXPECT_EQ(namen, (std::vector<std::string>{"1-leer", "2-probelauf", "3-schriften", "4-einsortieren",
                                             "4-einsortieren-muster", "5-abschluss", "6-laeuft", "8-liste", "7-fertig",
                                             "9-waehler"}));
  // Chooser and sheet scenes leave the loop early, after their kind and, for the sheets, the
  // replace flag. The checks at the end apply to window scenes only.
  for (const auto& x : s) {
    SCOPED_TRACE(x.name);
    if (x.name == "9-waehler") {
      EXPECT_EQ(x.art, Art::waehler);
      continue;
    }
    if (x.name.rfind("4-", 0) == 0) {
      EXPECT_EQ(x.art, Art::blatt);
      // The two sheet scenes differ in this flag: true for the plain one, false for the one that
      // shows the pattern.
      EXPECT_EQ(x.ersetzen, x.name == "4-einsortieren");
      continue;
    }
    EXPECT_EQ(x.art, Art::fenster);
    EXPECT_EQ(x.hoehe, x.name == "6-laeuft" ? 900 : x.name == "8-liste" ? 760 : 520);
    EXPECT_EQ(x.inhalt.eingang, "/home/nutzer/Musik/Neu eingetroffen");
    EXPECT_FALSE(x.inhalt.titel);
    // Closing line, completion record and running state each belong to exactly one scene. The
    // comparison with the name also fails when a second scene gets one of them.
    EXPECT_EQ(x.inhalt.abschluss.has_value(), x.name == "5-abschluss");
    EXPECT_EQ(x.inhalt.feier.has_value(), x.name == "7-fertig");
    EXPECT_EQ(x.inhalt.lauf.has_value(), x.name == "6-laeuft");
  }
  // Built from the home folder of whoever runs the test, not from the sample user's, so the
  // expected path is worked out at run time.
  const QString bericht = q(Heimordner::eigener()) + "/Musik-432/QUENLAR-Bericht.txt";
  EXPECT_EQ(szene(s, "5-abschluss").inhalt.abschluss, (Modell::Abschluss{"2 Alben · 18 Stücke einsortiert", bericht}));
  EXPECT_EQ(szene(s, "7-fertig").inhalt.feier, (Feier{156, 12, 126, 2280, "432", false, bericht}));
  EXPECT_EQ(szene(s, "2-probelauf").inhalt.posten.size(), 6u);
  EXPECT_EQ(szene(s, "3-schriften").inhalt.posten.size(), 7u);
  EXPECT_EQ(szene(s, "8-liste").inhalt.posten.size(), 7u);

  // The running state: of the seven to convert, 1 and 2 done, 3, 4 and 6 in
  // work; the eighth item (at the target) is in no run list.
  const Abbild::Szene& laeuft = szene(s, "6-laeuft");
  // The identities must come from the scene's own items. A new call of the sample function would
  // give other identities, and none would match.
  const std::vector<Auftrag::Kennung> lauf = laufliste(laeuft.inhalt.posten);
  ASSERT_EQ(lauf.size(), 7u);
  const LaufVorgabe& v = *laeuft.inhalt.lauf;
  EXPECT_EQ(v.fertig, (Kennungen{lauf[0], lauf[1]}));
  EXPECT_EQ(v.inArbeit, (Kennungen{lauf[2], lauf[3], lauf[5]}));
  // Only items in work have a partial value; done and waiting ones have no entry.
  EXPECT_EQ(v.teil, (Teilfortschritte{{lauf[2], 0.64}, {lauf[3], 0.31}, {lauf[5], 0.12}}));
  // The value equals 0.5 + 0.5 × (2 + 0.64 + 0.31 + 0.12) / 7, that is 0.5 + 0.5 × 3.07 / 7. The
  // plain share of the items, 3.07 / 7, would be only about 0.439. The tolerance covers the
  // rounding of the written number.
  EXPECT_NEAR(v.gesamt, 0.7192857, 1e-6);
  EXPECT_EQ(v.sekunden, 95);

  // Drawn: two done, three in work, two waiting, the one at the target stays.
  const auto bild = Abbild::vorschau(laeuft);
  ASSERT_TRUE(Abbildner::png(*bild, Erscheinung::hell, 2));
  const Hauptfenster& f = bild->fenster();
  // A missing key starts at zero, so counting needs no setup. The four expected counts add up to
  // the eight items: 2 + 3 + 2 + 1.
  std::map<StueckZustand::Art, int> zahl;
  for (const auto& p : laeuft.inhalt.posten) ++zahl[f.ergebnisliste()->zustand(p).art];
  EXPECT_EQ(zahl[StueckZustand::Art::fertig], 2);
  EXPECT_EQ(zahl[StueckZustand::Art::laeuft], 3);
  EXPECT_EQ(zahl[StueckZustand::Art::wartet], 2);
  EXPECT_EQ(zahl[StueckZustand::Art::bleibt], 1);
  // Besides the kind, the state must carry the reason why the item stays.
  EXPECT_EQ(f.ergebnisliste()->zustand(laeuft.inhalt.posten[4]), StueckZustand::bleibt(Absicht::schonAmZiel));
  ASSERT_TRUE(f.fusszeile()->zeigtLauf());
  // The counter speaks of the run, 2 of 7, and leaves out the item at the target.
  EXPECT_EQ(f.fusszeile()->laufLeiste()->zaehler()->text(), q(QuenlarConverter::lok("lauf.zaehler", 2, 7)));
  EXPECT_FALSE(f.modell().einpflegen());  // preview: the user's settings are not read
}

// Every window scene at 760 × its height, twice the pixels, in both
// appearances; every text, button and row inside its box.
TEST_F(Bilder, FensterszenenInBeidenErscheinungenAllesImRahmen) {
  for (Erscheinung e : {Erscheinung::hell, Erscheinung::dunkel}) {
    const QColor grund = Systemfarben::fenster(e);
    for (const Abbild::Szene& s : Abbild::szenen()) {
      if (s.art != Art::fenster) continue;
      SCOPED_TRACE(s.name + " " + std::string(Erscheinungen::name(e)));
      const auto v = Abbild::vorschau(s);
      const auto png = Abbildner::png(*v, e, 2);
      ASSERT_TRUE(png);
      // One fixed pixel format, whatever the PNG was decoded to, before single pixels are read.
      const QImage b = QImage::fromData(*png, "PNG").convertToFormat(QImage::Format_ARGB32);
      EXPECT_EQ(b.width(), 1520);
      EXPECT_EQ(b.height(), 2 * s.hoehe);
      // Picture pixels are twice the window's: (8, 8) is the point (4, 4) of the window, inside
      // the head band.
      EXPECT_LE(qttest::abstand(b.pixelColor(8, 8), Markenfarbe::kopfband()), 2);
      if (s.name == "1-leer" || s.name == "7-fertig") {  // the window ground (the completion screen's own hides the drop zone's border)
        // The point (21, 300) of the window. Both scenes leave the ground uncovered there.
        EXPECT_LE(qttest::abstand(b.pixelColor(42, 600), grund), 2);
      }

      const Hauptfenster& f = v->fenster();
      const QRect fenster(QPoint(0, 0), v->size());
      // The window must fill the picture to the edge, which depends on the layout without margins
      // in Vorschau.
      EXPECT_EQ(f.geometry(), fenster);
      for (QWidget* w : f.findChildren<QWidget*>()) {
        // isVisibleTo asks whether the widget would show if the picture did, so the answer does
        // not depend on the picture being on screen. Hidden widgets may have any geometry and are
        // skipped.
        if (!w->isVisibleTo(v.get())) continue;
        // findChildren also returns deeply nested widgets, whose own position is relative to their
        // parent; mapTo turns it into picture coordinates.
        const QRect r(w->mapTo(v.get(), QPoint(0, 0)), w->size());
        EXPECT_TRUE(fenster.contains(r)) << w->metaObject()->className();
        if (auto* t = qobject_cast<Textzeile*>(w)) {
          // The footer's summary is the one line that may be shortened.
          if (t != f.fusszeile()->zusammenfassung()) {
            // The text as drawn differs from the full text as soon as the line had to be
            // shortened.
            EXPECT_EQ(t->gezeigt(), t->text()) << t->text().toStdString();
          }
          // A line that wraps is not shortened but grows in height, so it needs this second check:
          // the height its text takes at the present width must be there.
          if (t->hasHeightForWidth()) {
            EXPECT_LE(t->heightForWidth(t->width()), t->height()) << t->text().toStdString();
          }
        } else if (auto* k = qobject_cast<Schaltflaeche*>(w)) {
          // A button narrower than its size hint has too little room for its title.
          EXPECT_GE(k->width(), k->sizeHint().width()) << k->titel().toStdString();
        } else if (auto* k = qobject_cast<Knopf*>(w)) {
          EXPECT_GE(k->width(), k->sizeHint().width()) << k->titel().toStdString();
        }
      }
      // Of a list that fits, every row lies in view, with its glyph and its
      // name line (only the rows' last padding may pass the list's edge).
      const Ergebnisliste& liste = *f.ergebnisliste();
      if (!s.inhalt.posten.empty() && s.name != "2-probelauf") {
        for (const auto& p : s.inhalt.posten) {
          // Rows are found by identity, which is why the loop runs over the scene's own items and
          // not over a new sample list.
          const auto z = liste.zeile(p.id());
          ASSERT_TRUE(z);
          // Up to 9 pixels of a row may lie below the visible part: with a viewport 300 high, a
          // bottom edge at 309 still passes and one at 310 fails.
          EXPECT_LE(z->bottom() - 9, liste.viewport()->height()) << p.name;
        }
      }
    }
  }
}

TEST_F(Bilder, EinsortierblattInSeinerGroesseOhneEtwasZuSpeichern) {
  // Settings of the user, which the picture must leave alone.
  const std::string datei = konfig_ / "quenlar-converter/einstellungen.ini";
  // The settings folder has to exist before the file can be written.
  std::filesystem::create_directories(std::filesystem::path(datei).parent_path());
  const std::string vorher = "[General]\neinpflegen=false\nersetzen=false\neingangLeeren=false\n";
  testhilfe::schreibeText(datei, vorher);
  testhilfe::TempOrdner t("quenlar-abbild-blatt");
  std::vector<std::string> aus, fehler;
  // Both functions write into the vectors above by reference, so the vectors must outlive every
  // call that gets ausgaben.
  const Abbild::Ausgaben ausgaben{[&](const std::string& z) { aus.push_back(z); },
                                  [&](const std::string& z) { fehler.push_back(z); }};
  std::vector<int> hoehen;
  // The order matters for the comparison after the loop: hoehen[0] is the replacing sheet,
  // hoehen[1] the one with the pattern.
  for (bool ersetzen : {true, false}) {
    const std::string name = ersetzen ? "blatt" : "blatt-muster";
    ASSERT_TRUE(Abbild::zeichneBlatt(t.pfad(), name, ersetzen, Erscheinung::dunkel, ausgaben));
    const std::string pfad = t / (name + ".png");
    const QImage b(q(pfad));
    ASSERT_FALSE(b.isNull());
    EXPECT_EQ(b.width(), 1120);
    hoehen.push_back(b.height());
    ASSERT_FALSE(aus.empty());
    // The size is a whole-number division by 1000, so it is rounded down: 45999 bytes are reported
    // as 45 kB.
    EXPECT_EQ(aus.back(), pfad + "  (" + std::to_string(std::filesystem::file_size(pfad) / 1000) + " kB)");
  }
  EXPECT_LT(hoehen[0], hoehen[1]);  // replacing hides the pattern
  // A folder that does not exist: false, and the path and the reason said.
  EXPECT_FALSE(Abbild::zeichneBlatt(t / "fehlt", "blatt", true, Erscheinung::hell, ausgaben));
  // Still the two lines of the successful pictures; the failed one reports nothing as written.
  EXPECT_EQ(aus.size(), 2u);
  ASSERT_EQ(fehler.size(), 1u);
  const std::string anfang = t / "fehlt/blatt.png: ";
  EXPECT_EQ(fehler[0].rfind(anfang, 0), 0u) << fehler[0];
  // Anything after the path counts as a reason; its wording is not fixed here.
  EXPECT_GT(fehler[0].size(), anfang.size()) << "no reason: " << fehler[0];
  // Compared as whole text after both kinds of sheet and the failed call, so any write that
  // changes the file shows up.
  EXPECT_EQ(testhilfe::liesText(datei), vorher);
}

// The sheet of the pictures in each language, replacing or filing by
// pattern: all its rows in view at once, no scroll bar beside them.
TEST_F(Bilder, EinsortierblattZeigtAlleZeilenInJederSprache) {
  for (const char* sprache : {"de", "en"}) {
    Texte::setzeSprache(sprache);
    for (bool ersetzen : {true, false}) {
      // The sheet is built here directly, because zeichneBlatt leaves only a file behind and the
      // scroll area could not be examined.
      Modell modell(Abbild::beispielposten(), Abbild::eingang());
      modell.setzeEinpflegen(true);
      modell.setzeErsetzen(ersetzen);
      modell.setzeEinpflegenOrdner(Abbild::sammlung());
      modell.setzeEingangLeeren(true);
      Einsortierblatt blatt(modell);
      // The sheet works something out after it is made. Its rows are measured only when that has
      // ended, and the test stops if it does not end within the limit.
      ASSERT_TRUE(warte([&] { return !blatt.rechnet(); }, 10));
      // Found by its object name, so renaming the scroll area ends the test at the next line.
      const auto* rolle = blatt.findChild<QScrollArea*>(QStringLiteral("einstellungen"));
      ASSERT_NE(rolle, nullptr);
      ASSERT_TRUE(Abbildner::png(blatt, Erscheinung::hell, 2));  // laid out as the picture draws it
      EXPECT_FALSE(rolle->verticalScrollBar()->isVisibleTo(&blatt)) << sprache << " ersetzen=" << ersetzen;
      // A scroll bar beside the rows would take its width from the viewport, so the full sheet
      // width shows that there is none.
      EXPECT_EQ(rolle->viewport()->width(), Einsortierblatt::breite) << sprache << " ersetzen=" << ersetzen;
      // The height the rows need at this width must fit into the visible part. This catches rows
      // that are cut off even where no scroll bar appears.
      EXPECT_LE(rolle->widget()->heightForWidth(rolle->viewport()->width()), rolle->viewport()->height())
          << sprache << " ersetzen=" << ersetzen;
    }
  }
  // The language holds for the whole process, and the loop ends with English; later tests must not
  // inherit it.
  Texte::setzeSprache("");
}

TEST_F(Bilder, StorebilderFolgenDerSprache) {
  struct Fall {
    const char* sprache;
    const char* eingang;
    const char* titel;
    const char* liste;
  };
  for (const Fall& fall : {Fall{"de", "/home/demo/Neu eingetroffen", "Musik", "Wiedergabeliste – Sonntagabend"},
                           Fall{"en", "/home/demo/New arrivals", "Music", "Playlist – Sunday Evening"}}) {
    SCOPED_TRACE(fall.sprache);
    Texte::setzeSprache(fall.sprache);
    EXPECT_EQ(Abbild::deutsch(), std::string(fall.sprache) == "de");
    // Made only after the language is set, because folder names, title and playlist get their
    // language when the samples are made.
    const std::vector<Abbild::Szene> s = Abbild::storeszenen();
    std::vector<std::string> namen;
    for (const auto& x : s) {
      namen.push_back(x.name);
      EXPECT_EQ(x.art, Art::fenster);
      EXPECT_EQ(x.hoehe, 760);
      EXPECT_EQ(x.inhalt.eingang, fall.eingang);
      EXPECT_EQ(x.inhalt.titel, fall.titel);
    }
    EXPECT_EQ(namen, (std::vector<std::string>{"store-1-probelauf", "store-2-liste", "store-3-laeuft", "store-4-fertig"}));

    const Postenliste& probe = s[0].inhalt.posten;
    ASSERT_EQ(probe.size(), 7u);
    // Two of seven at the target leave five to convert, the length of the run list checked further
    // down.
    EXPECT_EQ(std::count_if(probe.begin(), probe.end(), [](const Auftrag::Posten& p) { return p.absicht == Absicht::schonAmZiel; }), 2);
    EXPECT_EQ(probe[2].bemerkung, lok("grund.amZiel", 432.1, 432.0));
    for (const auto& p : probe) EXPECT_EQ(p.pfad.rfind("/home/demo/Music/", 0), 0u) << p.pfad;
    const Postenliste& liste = s[1].inhalt.posten;
    ASSERT_EQ(liste.size(), 7u);
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(liste[i].pfad.rfind(std::string("/home/demo/Inbox/") + fall.liste + "/", 0), 0u) << liste[i].pfad;
      // The playlist's name serves twice, as the folder in the path and as the album of its
      // entries.
      EXPECT_EQ(liste[i].album, fall.liste);
    }
    // After the three playlist entries comes the first album: items 3 to 6 have the names of items
    // 0 to 3 of the first scene.
    for (size_t i = 3; i < 7; ++i) EXPECT_EQ(liste[i].name, probe[i - 3].name);

    // Five to convert: 1 and 2 done, 3 and 4 in work, 5 waiting.
    const LaufVorgabe& v = *s[2].inhalt.lauf;
    const std::vector<Auftrag::Kennung> lauf = laufliste(s[2].inhalt.posten);
    ASSERT_EQ(lauf.size(), 5u);
    EXPECT_EQ(v.fertig, (Kennungen{lauf[0], lauf[1]}));
    EXPECT_EQ(v.inArbeit, (Kennungen{lauf[2], lauf[3]}));
    EXPECT_NEAR(v.gesamt, 0.785, 1e-12);
    EXPECT_EQ(v.sekunden, 70);
    // The report's folder is the same in both languages; only the inbox, the title and the
    // playlist change.
    EXPECT_EQ(s[3].inhalt.feier, (Feier{156, 12, 126, 2280, "432", false, "/home/demo/Music/QUENLAR-Bericht.txt"}));

    // Drawn light whatever the standard appearance, with the title of the language.
    Erscheinungen::setzeStandard(Erscheinung::dunkel);
    const auto bild = Abbild::vorschau(s[1]);
    const auto png = Abbildner::png(*bild, Erscheinung::hell, 2);
    // Put back before the result is checked, because a failing ASSERT_TRUE leaves the test at once
    // and the dark standard would stay for the tests after it.
    Erscheinungen::setzeStandard(Erscheinung::hell);
    ASSERT_TRUE(png);
    // 760 × 760 at twice the pixels.
    EXPECT_EQ(QImage::fromData(*png, "PNG").size(), QSize(1520, 1520));
    EXPECT_EQ(bild->fenster().auswahlzeile()->titel()->text(), fall.titel);
  }
  Texte::setzeSprache("");
}

TEST_F(Bilder, StoreInEinenFehlendenOrdnerVierMeldungenUndCode1) {
  testhilfe::TempOrdner t("quenlar-abbild-fehlt");
  std::vector<std::string> aus, fehler;
  const int code = Abbild::schreibeStore(t / "fehlt", {[&](const std::string& z) { aus.push_back(z); },
                                                       [&](const std::string& z) { fehler.push_back(z); }});
  EXPECT_EQ(code, 1);
  EXPECT_TRUE(aus.empty());
  // One message for each store picture: a failure does not end the series, the remaining pictures
  // are still tried.
  ASSERT_EQ(fehler.size(), 4u);
  // The file name is "converter-" followed by the scene's name. The messages come in the order of
  // the scenes, so the first and the last are enough to check.
  EXPECT_EQ(fehler[0].rfind(t / "fehlt/converter-store-1-probelauf.png: ", 0), 0u) << fehler[0];
  EXPECT_EQ(fehler[3].rfind(t / "fehlt/converter-store-4-fertig.png: ", 0), 0u) << fehler[3];
}
