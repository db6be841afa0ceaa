// What a row, a card and the running strip show, worked out from an item
// and its state: the display name, the detail line, the state word and its
// colour, the state of an item in a run, the card's values, the remaining
// time, the progress shown and the counter's total.
#include <cmath>

#include "QuenlarConverter/fenster/karten/AlbumKarte.h"
#include "QuenlarConverter/fenster/bausteine/Balken.h"
#include "QuenlarConverter/fenster/Fusszeile.h"
#include "QuenlarConverter/fenster/LaufLeiste.h"
#include "QuenlarConverter/fenster/bausteine/Ring.h"
#include "QuenlarConverter/fenster/karten/StueckZeile.h"
#include "QuenlarConverter/fenster/testhilfe/FensterTestHilfe.h"
#include "QuenlarConverter/gemeinsam/Programmtexte.h"

using namespace fenstertest;
using Art = StueckZustand::Art;

namespace {

// Expected texts come from the program's own text table, so these cases hold in whichever language
// the tests run; a changed wording in the table needs no change here.
QString lok(const char* k) { return QString::fromStdString(QuenlarConverter::lok(k)); }
template <class... A>
QString lokf(const char* k, A... a) {
  // The values go into the looked-up text before the conversion to QString, so a number in an
  // expectation, such as the 12 of "stueck.laeuft", is formatted by the table's own code.
  return QString::fromStdString(QuenlarConverter::lok(k, a...));
}

// The colour cases pass this set to StueckZeile::wort and also read their expected colours from
// it, so they pin which role a state takes and not a particular shade.
const Farbsatz& hell() { return Farbsatz::fuer(Erscheinung::hell); }

}  // namespace

// Pins how the name is put together: number, three spaces, then the title, with the artist and a
// dash in front of the title if asked for. Without a usable title the file name without its
// extension stands alone, and the track tag is not added: "01 Intro.flac" with track 1 stays "01
// Intro".
TEST(StueckZeile, Anzeigename) {
  struct Fall {
    std::string pfad;
    std::optional<std::string> titel, nr, cd, kuenstler;
    bool mitCd, mitKuenstler;
    QString erwartet;
    // Last and with a default, so that the rows that have no list position can simply leave it
    // out.
    std::optional<int64_t> listenplatz = std::nullopt;
  };
  // The mark is invisible in an editor and in a failure message, so it is spelled by its code. It
  // belongs directly before the title, after the number, or first when there is no number.
  const QString lrm = QString(QChar(0x200E));
  // The number is the first filled part around the slash: "5/12" gives 5 and "/12" gives 12, while
  // "//" has none and is shown as it stands. The disc goes in front only with mitCd and a disc
  // tag: "4" and "1/2" become "1·4", but disc 2 without mitCd leaves "4". With a list position the
  // track gives way: track 3 at position 12 shows 12.
  const std::vector<Fall> faelle = {
      {"/M/A/01 Intro.flac", std::nullopt, "1", std::nullopt, std::nullopt, false, false, "01 Intro"},
      {"/M/A/01 Intro.flac", "", "1", std::nullopt, std::nullopt, false, false, "01 Intro"},
      {"/M/A/x.flac", "Lied", "5/12", std::nullopt, std::nullopt, false, false, "5   Lied"},
      {"/M/A/x.flac", "Lied", "/12", std::nullopt, std::nullopt, false, false, "12   Lied"},
      {"/M/A/x.flac", "Lied", "//", std::nullopt, std::nullopt, false, false, "//   Lied"},
      {"/M/A/x.flac", "Lied", std::nullopt, std::nullopt, std::nullopt, false, false, "Lied"},
      {"/M/A/x.flac", "Lied", "4", std::nullopt, std::nullopt, true, false, "4   Lied"},
      {"/M/A/x.flac", "Lied", "4", "1/2", std::nullopt, true, false, "1·4   Lied"},
      {"/M/A/x.flac", "Lied", "4", "2", std::nullopt, false, false, "4   Lied"},
      // Playlist layout: the position the dry run set, else the track; never
      // the file name's number read again when painting.
      {"/M/Playlist/07 x.flac", "Lied", "3", std::nullopt, "Anna", false, true, "7   Anna – Lied", 7},
      {"/M/Playlist/07 x.flac", "Lied", "3", std::nullopt, "Anna", false, true, "12   Anna – Lied", 12},
      {"/M/Playlist/07 x.flac", "Lied", "3", std::nullopt, "Anna", false, true, "3   Anna – Lied"},
      {"/M/Playlist/x.flac", "Lied", "3/9", std::nullopt, "Anna", false, true, "3   Anna – Lied"},
      {"/M/Playlist/x.flac", "Lied", std::nullopt, std::nullopt, "Anna", false, true, "Anna – Lied"},
      {"/M/Playlist/x.flac", "Lied", std::nullopt, std::nullopt, "", false, true, "Lied"},
      // Right to left: a left-to-right mark in front.
      {"/M/A/x.flac", "שלום", "2", std::nullopt, std::nullopt, false, false, "2   " + lrm + "שלום"},
      {"/M/A/שלום.flac", std::nullopt, std::nullopt, std::nullopt, std::nullopt, false, false, lrm + "שלום"},
  };
  // Each optional tag is assigned outright, nullopt included, so that nothing the helper may have
  // filled in can reach the name under test.
  for (const auto& f : faelle) {
    Posten p = posten(f.pfad, Absicht::umrechnen);
    p.titel = f.titel;
    p.stueckNr = f.nr;
    p.cdNr = f.cd;
    p.kuenstler = f.kuenstler;
    p.listenplatz = f.listenplatz;
    // Many rows share one path, so the title is printed as well to tell which of them failed.
    EXPECT_EQ(StueckZeile::anzeigename(p, f.mitCd, f.mitKuenstler), f.erwartet) << f.pfad << " " << f.titel.value_or("-");
  }
}

TEST(StueckZeile, DetailzeileUndTooltip) {
  Posten amZiel = posten("/M/a.flac", Absicht::schonAmZiel, 432.04, 0.91);
  // Frequencies are shown with one decimal, so 432.04 reads 432.0, and the confidence 0.91 as a
  // whole percentage.
  EXPECT_EQ(StueckZeile::detail(amZiel, StueckZustand::bleibt(Absicht::schonAmZiel), 432), "432.0 Hz · 91 % sicher");
  Posten um = posten("/M/b.flac", Absicht::umrechnen, 440.6, 0.5);
  // Only the beginning is compared: the arrow form runs from the measured 440.6 to the target
  // passed in as 432. What follows the separator is left open here.
  EXPECT_TRUE(StueckZeile::detail(um, StueckZustand::wartet(), 432).startsWith("440.6 → 432.0 Hz · "));
  // A converted item shows from where to where even when it no longer is
  // decided umrechnen (done with a result).
  Posten fertig = posten("/M/c.flac", Absicht::schonAmZiel, 432.3, std::nullopt);
  // Without a confidence the separator goes too, so the line ends after "Hz".
  EXPECT_EQ(StueckZeile::detail(fertig, StueckZustand::fertig(), 432), "432.3 → 432.0 Hz");
  Posten leer = posten("/M/d.flac", Absicht::formatUnbekannt, std::nullopt, std::nullopt);
  EXPECT_EQ(StueckZeile::detail(leer, StueckZustand::bleibt(Absicht::formatUnbekannt), 432), "");
  leer.quelleUnvollstaendig = true;
  // The mark for an incomplete source is enough to give a detail line, even with neither a
  // frequency nor a confidence.
  EXPECT_EQ(StueckZeile::detail(leer, StueckZustand::bleibt(Absicht::formatUnbekannt), 432), lok("schild.abgeschnitten"));

  amZiel.bemerkung = "Notiz";
  // File name, detail line and note, one per line and in this order.
  EXPECT_EQ(StueckZeile::tooltip(amZiel, StueckZustand::bleibt(Absicht::schonAmZiel), 432),
            "a.flac\n432.0 Hz · 91 % sicher\nNotiz");
  // Both are taken back so that only the file name is left: a part that is missing must not leave
  // a blank line behind.
  leer.quelleUnvollstaendig = false;
  leer.bemerkung.reset();
  EXPECT_EQ(StueckZeile::tooltip(leer, StueckZustand::bleibt(Absicht::formatUnbekannt), 432), "d.flac");
}

TEST(StueckZeile, ZustandswortFarbeUndZeichen) {
  const Farbsatz& f = hell();
  struct Fall {
    StueckZustand z;
    QString wort;
    QColor farbe;
    std::string symbol;
  };
  // Progress is rounded to whole percent with halves going up: 0.124 gives 12, 0.125 is 12.5 and
  // gives 13, and NaN counts as 0. Some states share a word and colour but not the sign: fehler()
  // has the cross, while an item left as it is by Absicht::fehler has the minus. The same holds
  // for wartet() and bleibt(Absicht::umrechnen).
  const std::vector<Fall> faelle = {
      {StueckZustand::laeuft(0.124), lokf("stueck.laeuft", 12), f.gold, "waveform"},
      {StueckZustand::laeuft(0.125), lokf("stueck.laeuft", 13), f.gold, "waveform"},
      {StueckZustand::laeuft(std::nan("")), lokf("stueck.laeuft", 0), f.gold, "waveform"},
      {StueckZustand::wartet(), lok("stueck.wartet"), f.leise, ""},
      {StueckZustand::fertig(), lok("stueck.fertig"), f.gruenAufKarte, "checkmark"},
      {StueckZustand::fehler(), lok("stueck.fehler"), f.rotAufKarte, "xmark"},
      {StueckZustand::bleibt(Absicht::umrechnen), lok("stueck.wartet"), f.leise, "minus"},
      {StueckZustand::bleibt(Absicht::schonAmZiel), lok("stueck.amZiel"), f.gruenAufKarte, "checkmark"},
      {StueckZustand::bleibt(Absicht::bereitsUmgestimmt), lok("stueck.umgestimmt"), f.gruenAufKarte, "checkmark"},
      {StueckZustand::bleibt(Absicht::unsicher), lok("stueck.unsicher"), f.orangeAufKarte, "questionmark"},
      {StueckZustand::bleibt(Absicht::zielVorhanden), lok("stueck.zielDa"), f.orangeAufKarte, "doc.on.doc"},
      {StueckZustand::bleibt(Absicht::sprache), lok("stueck.sprache"), f.leise, "text.bubble"},
      {StueckZustand::bleibt(Absicht::keinTon), lok("stueck.keinTon"), f.leise, "speaker.slash"},
      {StueckZustand::bleibt(Absicht::formatUnbekannt), lok("stueck.format"), f.leise, "exclamationmark"},
      {StueckZustand::bleibt(Absicht::ausgenommen), lok("stueck.ausgelassen"), f.leise, "minus"},
      {StueckZustand::bleibt(Absicht::fehler), lok("stueck.fehler"), f.rotAufKarte, "minus"},
  };
  for (const auto& fall : faelle) {
    const auto [wort, farbe] = StueckZeile::wort(fall.z, f);
    EXPECT_EQ(wort, fall.wort) << fall.wort.toStdString();
    EXPECT_EQ(farbe, fall.farbe) << fall.wort.toStdString();
    EXPECT_EQ(Zustandszeichen::symbol(fall.z), fall.symbol) << fall.wort.toStdString();
  }
  // Every word has a text of its own in the table (no bare key shows).
  for (const auto& fall : faelle) EXPECT_FALSE(fall.wort.startsWith("stueck.")) << fall.wort.toStdString();
}

// The order of the checks matters because an item can match several at once. A decision of error
// comes first, and a result path outranks being in work; an item to convert that has neither runs
// if its id is in work and waits otherwise.
TEST(StueckZustand, ReihenfolgeDerProben) {
  Posten fehler = posten("/M/a.flac", Absicht::fehler);
  Posten amZiel = posten("/M/b.flac", Absicht::schonAmZiel);
  Posten warte = posten("/M/c.flac", Absicht::umrechnen);
  Posten mitErgebnis = posten("/M/d.flac", Absicht::umrechnen);
  mitErgebnis.ergebnisPfad = "/M/d (432 Hz).flac";
  // The failed item is in work and also among the finished ones, so the first expectation holds
  // only if its decision is looked at before both sets.
  const Kennungen inArbeit = {warte.id(), fehler.id()};
  const Kennungen fertig = {fehler.id()};
  EXPECT_EQ(StueckZustand::von(fehler, inArbeit, fertig, {}), StueckZustand::fehler());
  EXPECT_EQ(StueckZustand::von(amZiel, {}, {}, {}), StueckZustand::bleibt(Absicht::schonAmZiel));
  EXPECT_EQ(StueckZustand::von(warte, {}, {}, {}), StueckZustand::wartet());
  // In work but with no progress reported yet: it runs at 0 and does not fall back to waiting.
  EXPECT_EQ(StueckZustand::von(warte, inArbeit, {}, {}), StueckZustand::laeuft(0));
  EXPECT_EQ(StueckZustand::von(warte, inArbeit, {}, {{warte.id(), 0.4}}), StueckZustand::laeuft(0.4));
  EXPECT_EQ(StueckZustand::von(mitErgebnis, {mitErgebnis.id()}, {}, {}), StueckZustand::fertig());
  // Equality has to cover the progress and the decision, not just the kind of state; otherwise the
  // comparisons above would pass with a wrong value inside.
  EXPECT_NE(StueckZustand::laeuft(0.4), StueckZustand::laeuft(0.5));
  EXPECT_NE(StueckZustand::bleibt(Absicht::sprache), StueckZustand::bleibt(Absicht::unsicher));
}

// Compares heights with each other and not with fixed numbers, so sizes may change as long as the
// order stays: waiting and untouched rows are equal and lowest, a finished one is taller, a
// running one taller still. The flag as second argument makes a waiting row taller too.
TEST(StueckZeile, HoeheFolgtDemZustand) {
  const double ruhig = StueckZeile::hoehe(StueckZustand::wartet(), false);
  EXPECT_EQ(StueckZeile::hoehe(StueckZustand::bleibt(Absicht::sprache), false), ruhig);
  EXPECT_GT(StueckZeile::hoehe(StueckZustand::laeuft(0.3), false), ruhig);
  EXPECT_GT(StueckZeile::hoehe(StueckZustand::fertig(), false), ruhig);
  EXPECT_GT(StueckZeile::hoehe(StueckZustand::laeuft(0.3), false), StueckZeile::hoehe(StueckZustand::fertig(), false));
  EXPECT_GT(StueckZeile::hoehe(StueckZustand::wartet(), true), ruhig);
}

TEST(AlbumKarte, WerteRingUndRand) {
  using Z = StueckZustand;
  struct Fall {
    std::vector<Z> zustaende;
    double gesamt;
    bool allesFertig, ring, gruen;
  };
  // The total is the mean over finished, running and waiting items; failed and untouched ones are
  // left out. So 0.25 running, one waiting and one failed give 0.25 / 2 = 0.125. With nothing to
  // count it is 1, yet a lone failure does not make allesFertig true. The ring needs an item that
  // runs or is finished, and the green border needs allesFertig and at least one finished item, so
  // an album that was merely left alone gets neither.
  const std::vector<Fall> faelle = {
      {{Z::bleibt(Absicht::schonAmZiel), Z::bleibt(Absicht::sprache)}, 1, true, false, false},
      {{Z::fertig(), Z::wartet()}, 0.5, false, true, false},
      {{Z::fertig(), Z::fertig(), Z::bleibt(Absicht::schonAmZiel)}, 1, true, true, true},
      {{Z::wartet(), Z::wartet()}, 0, false, false, false},
      {{Z::fehler()}, 1, false, false, false},
      {{}, 1, true, false, false},
      {{Z::laeuft(0.25), Z::wartet(), Z::fehler()}, 0.125, false, true, false},
  };
  for (size_t i = 0; i < faelle.size(); ++i) {
    const auto w = AlbumKarte::werte(faelle[i].zustaende);
    EXPECT_DOUBLE_EQ(w.gesamtwert, faelle[i].gesamt) << i;
    EXPECT_EQ(w.allesFertig, faelle[i].allesFertig) << i;
    EXPECT_EQ(w.mitRing(), faelle[i].ring) << i;
    EXPECT_EQ(w.gruenerRand(), faelle[i].gruen) << i;
  }
}

TEST(AlbumKarte, MehrereCdsUndStueckzahl) {
  auto gruppe = [](std::vector<std::optional<std::string>> cds) {
    Gruppe g;
    for (auto& c : cds) {
      Posten p = posten("/M/x.flac", Absicht::umrechnen);
      p.cdNr = c;
      g.posten.push_back(p);
    }
    return g;
  };
  // The disc numbers before the slash are compared, 1 against 2.
  EXPECT_TRUE(AlbumKarte::mehrereCds(gruppe({"1/2", "2/2"})));
  EXPECT_FALSE(AlbumKarte::mehrereCds(gruppe({"1/1", "1/1"})));
  EXPECT_FALSE(AlbumKarte::mehrereCds(gruppe({std::nullopt, std::nullopt})));
  // "1" and "1/2" are the same disc, since a total of 2 alone proves no second one; a tag without
  // a number names no disc.
  EXPECT_FALSE(AlbumKarte::mehrereCds(gruppe({"1", "1/2", "", "/"})));
  EXPECT_EQ(AlbumKarte::stueckzahl(1), lok("karte.stuecke.eins"));
  // Zero takes the plural text with its number; the singular text is for exactly one.
  EXPECT_EQ(AlbumKarte::stueckzahl(0), lokf("karte.stuecke.mehrere", 0));
  EXPECT_EQ(AlbumKarte::stueckzahl(12), lokf("karte.stuecke.mehrere", 12));
}

TEST(LaufLeiste, Restzeit) {
  // Taken once and handed in as the present, so the elapsed time is exactly what vor was given and
  // does not depend on how fast the test runs.
  const QDateTime jetzt = QDateTime::currentDateTime();
  auto vor = [&](double s) { return std::optional<QDateTime>(jetzt.addMSecs(-qint64(s * 1000))); };
  // The rest is projected from the time elapsed, s * (1 - p) / p: 120 s at one half leave 120 s,
  // shown as 2 minutes. 60 s at one half leave 60 s, and 10 s at a quarter leave 30 s; both are
  // too short for a number and get the "lauf.gleich" text.
  EXPECT_EQ(LaufLeiste::restzeit(0.5, false, vor(120), jetzt), lokf("lauf.rest", 2));
  EXPECT_EQ(LaufLeiste::restzeit(0.5, false, vor(60), jetzt), lok("lauf.gleich"));
  EXPECT_EQ(LaufLeiste::restzeit(0.25, false, vor(10), jetzt), lok("lauf.gleich"));
  EXPECT_EQ(LaufLeiste::restzeit(0.5, false, vor(-300), jetzt), lok("lauf.gleich"));  // the clock went back
  // Both limits are exclusive: at 0.04 and at 0.999 no time is given, just inside them there is
  // one. Too near the start the projection would swing widely.
  EXPECT_EQ(LaufLeiste::restzeit(0.04, false, vor(100), jetzt), std::nullopt);
  EXPECT_EQ(LaufLeiste::restzeit(0.999, false, vor(100), jetzt), std::nullopt);
  EXPECT_NE(LaufLeiste::restzeit(0.0401, false, vor(100), jetzt), std::nullopt);
  EXPECT_NE(LaufLeiste::restzeit(0.9989, false, vor(100), jetzt), std::nullopt);
  // No estimate either while the flag is set, without a start time, or with a progress that is not
  // a number.
  EXPECT_EQ(LaufLeiste::restzeit(0.5, true, vor(120), jetzt), std::nullopt);
  EXPECT_EQ(LaufLeiste::restzeit(0.5, false, std::nullopt, jetzt), std::nullopt);
  EXPECT_EQ(LaufLeiste::restzeit(std::nan(""), false, vor(100), jetzt), std::nullopt);
}

TEST(Fusszeile, AngezeigterFortschrittUndZaehler) {
  // The flag picks the half of the overall progress that is stretched over the full bar: with it
  // 0.3 * 2 = 0.6, without it (0.75 - 0.5) * 2 = 0.5. Values outside that half are clamped, so 0.4
  // without the flag gives 0 and 0.6 with it gives 1; NaN gives 0.
  EXPECT_DOUBLE_EQ(Fusszeile::angezeigt(0.3, true), 0.6);
  EXPECT_DOUBLE_EQ(Fusszeile::angezeigt(0.75, false), 0.5);
  EXPECT_DOUBLE_EQ(Fusszeile::angezeigt(0.4, false), 0);
  EXPECT_DOUBLE_EQ(Fusszeile::angezeigt(1.0, false), 1);
  EXPECT_DOUBLE_EQ(Fusszeile::angezeigt(0.6, true), 1);
  EXPECT_DOUBLE_EQ(Fusszeile::angezeigt(std::nan(""), true), 0);
  // The total is at least 1, even when nothing is planned and nothing done.
  EXPECT_EQ(Fusszeile::gesamt(0, 0), 1);
  EXPECT_EQ(Fusszeile::gesamt(3, 2), 3);
  // Never more done than the run holds.
  EXPECT_EQ(Fusszeile::gesamt(1, 2), 2);
  EXPECT_EQ(Fusszeile::gesamt(0, 2), 2);
}

TEST(RingUndBalken, GrenzenDerWerte) {
  EXPECT_EQ(Ring::prozent(1.3), 100);
  EXPECT_EQ(Ring::prozent(-0.2), 0);
  // 12.5 rounds up to 13, the same as the row's state word does for 0.125, so ring and row agree.
  EXPECT_EQ(Ring::prozent(0.125), 13);
  EXPECT_EQ(Ring::prozent(std::nan("")), 0);
  EXPECT_DOUBLE_EQ(Balken::fuellbreite(0, 200, 6), 6);  // a dot of the bar's height
  // The width is capped at the bar's 200, just as it never falls below the height.
  EXPECT_DOUBLE_EQ(Balken::fuellbreite(1.2, 200, 6), 200);
  EXPECT_DOUBLE_EQ(Balken::fuellbreite(0.5, 200, 6), 100);
  EXPECT_FALSE(Balken::mitSchimmer(0.5, true, false));  // finished
  // The limit is exclusive: 0.02 has no shimmer yet, 0.021 has.
  EXPECT_FALSE(Balken::mitSchimmer(0.02, false, false));
  EXPECT_FALSE(Balken::mitSchimmer(0.5, false, true));  // drawn into a picture
  EXPECT_TRUE(Balken::mitSchimmer(0.021, false, false));
  // One sweep takes 1.6 s and the phase is the part of it that has passed: 0.8 / 1.6 = 0.5. At 3.6
  // s two whole sweeps, 3.2 s, drop out and 0.4 / 1.6 = 0.25 remains.
  EXPECT_DOUBLE_EQ(Schimmer::phase(0.8), 0.5);
  EXPECT_DOUBLE_EQ(Schimmer::phase(3.2 + 0.4), 0.25);
}
