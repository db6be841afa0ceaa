// Interrupted runs, end to end with the built program: a run killed at a
// chosen file operation (the kill-point library bench/abbruchpunkt.c,
// preloaded) and then run again with the same options ends as if it had
// never been interrupted. Also: files that are not what their names claim,
// and failures that must not read as success.
#include <sys/file.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <thread>
#include <tuple>

#include "ConverterKern/allgemein/Sprache.h"
#include "ConverterKern/audio/Tondatei.h"
#include "ConverterKern/umrechnung/Messung.h"
#include "ConverterKern/testhilfe/AblageTestHilfe.h"
#include "Etiketten/Metadaten.h"
#include "QuenlarConverter/gemeinsam/Programmtexte.h"
#include "QuenlarConverter/testhilfe/CliTestHilfe.h"
#include "TovraneCore/Pfadteile.h"

using namespace clitest;

namespace {

const auto tags = albumEtiketten;

// A kill point: the `bei`-th operation of the kinds `art` (comma list) that
// touches a path containing `pfad` ends the process, before it or (`nach`)
// right after it. On one processor, so that the run takes its items in
// order.
Optionen abbruch(int bei, const std::string& art, const std::string& pfad, bool nach) {
  Optionen o;
  o.eineCpu = true;
  o.umgebung = {{"LD_PRELOAD", QUENLAR_ABBRUCHPUNKT},
                {"QUENLAR_ABBRUCH_BEI", std::to_string(bei)},
                {"QUENLAR_ABBRUCH_ART", art},
                {"QUENLAR_ABBRUCH_PFAD", pfad},
                {"QUENLAR_ABBRUCH_NACH", nach ? "1" : "0"}};
  return o;
}

// How often `text` occurs in `in`.
size_t wieOft(const std::string& in, const std::string& text) {
  size_t n = 0;
  for (size_t ab = 0; (ab = in.find(text, ab)) != std::string::npos; ab += text.size()) ++n;
  return n;
}

// The decoded samples of a file (empty when it does not read).
std::vector<std::vector<float>> ton(const std::string& pfad) {
  try {
    return Tondatei::lies(pfad).kanaele;
  } catch (...) {
    return {};
  }
}

// A folder on a volume of its own (a tmpfs), for moves across volumes.
using ablagetest::Tmpfs;

// An album that needs attenuation: every track's peak ends up above full
// scale after the shift (a sawtooth overshoots), the first track's most, so
// that the album's gain is the first track's; the rest alone would get less
// attenuation.
bool lautesAlbum(const std::string& ordner) {
  const struct {
    const char* name;
    const char* pegel;
    const char* titel;
  } stuecke[] = {{"01 a", "0.8", "Erstes"}, {"02 b", "0.7", "Zweites"}, {"03 c", "0.7", "Drittes"}, {"04 d", "0.7", "Viertes"}};
  int nr = 0;
  for (const auto& s : stuecke) {
    const std::string pfad = ordner + "/" + s.name + ".flac";
    if (testhilfe::fuehreAus("sox -q -n -r 44100 -b 16 -c 2 " + testhilfe::zitiere(pfad) + " synth 1.5 sawtooth 440 vol " +
                             s.pegel) != 0)
      return false;
    Metadaten::setzeEtiketten(tags(s.titel, std::to_string(++nr)), pfad);
  }
  return true;
}

const std::vector<std::string> albumErgebnisse = {"01 a (432 Hz).flac", "02 b (432 Hz).flac", "03 c (432 Hz).flac",
                                                  "04 d (432 Hz).flac"};

// Killed after 0, 2 and 3 of 4 results (0: before the first result took its
// name, with its intermediate left behind), then run again: every track's
// audio is identical to the uninterrupted run's, the album attenuated alike.
TEST(Wiederaufnahme, AlbumWieInEinemLauf) {
  TESTHILFE_BRAUCHT_WERKZEUGE("sox");
  TempOrdner t;
  const std::string ganz = ordner(t / "ganz");
  ASSERT_TRUE(lautesAlbum(ganz));
  for (const char* kopie : {"nach0", "nach2", "nach3"}) fs::copy(ganz, t / kopie, fs::copy_options::recursive);

  const Lauf einmal = starte({"--umwandeln", ganz});
  ASSERT_EQ(einmal.code, 0) << einmal.fehler;
  // The precondition: every track carries the first track's attenuation.
  // (The attenuation itself follows from the stretcher's output: about 2 dB.)
  size_t album = 0, stufen = 0;
  for (int zehntel = 1; zehntel <= 40; ++zehntel) {
    const size_t n = wieOft(einmal.aus, ::lok("grund.gedaempftAlbumName", zehntel / 10.0, std::string("Platte")));
    album += n;
    stufen += n > 0;
  }
  ASSERT_EQ(album, 4u) << einmal.aus;
  ASSERT_EQ(stufen, 1u) << einmal.aus;

  const struct {
    const char* ordner;
    int bei;
    bool nach;
    size_t ergebnisse;
  } faelle[] = {{"nach0", 1, false, 0}, {"nach2", 2, true, 2}, {"nach3", 3, true, 3}};
  for (const auto& f : faelle) {
    const std::string o = t / f.ordner;
    const Lauf abgebrochen = starte({"--umwandeln", o}, abbruch(f.bei, "rename", " Hz).flac", f.nach));
    ASSERT_TRUE(abgebrochen.getoetet) << f.ordner << abgebrochen.fehler;
    size_t da = 0;
    for (const std::string& e : albumErgebnisse) da += gibtEs(o + "/" + e) ? 1 : 0;
    ASSERT_EQ(da, f.ergebnisse) << f.ordner << ::testing::PrintToString(TempOrdner::namenIn(o));

    const Lauf weiter = starte({"--umwandeln", o});
    EXPECT_EQ(weiter.code, 0) << f.ordner << weiter.fehler;
    for (const std::string& e : albumErgebnisse) {
      const auto soll = ton(ganz + "/" + e), ist = ton(o + "/" + e);
      ASSERT_FALSE(soll.empty());
      EXPECT_TRUE(ist == soll) << f.ordner << ": " << e << " klingt anders als nach einem Lauf";
    }
    // Nothing of the interrupted run is left over.
    for (const std::string& n : TempOrdner::namenIn(o)) EXPECT_NE(n[0], '.') << f.ordner << ": " << n;
  }
}

// Album by album, killed after the first album's results and again after the
// first result of the second: the first album is whole and the second not
// yet begun (no signal of it on disk), then its first track is whole and its
// second not; a rerun completes each like one uninterrupted run and leaves
// nothing hidden.
TEST(Wiederaufnahme, AlbenweiseAbgebrochen) {
  TempOrdner t;
  const std::string ganz = ordner(t / "ganz");
  for (const auto& [name, album, sekunden] : std::vector<std::tuple<std::string, std::string, double>>{
           {"a1", "Eins", 2.0}, {"a2", "Eins", 2.5}, {"b1", "Zwei", 2.0}, {"b2", "Zwei", 1.5}})
    musik(ganz + "/" + name + ".flac", 440.0, sekunden, {{"ALBUM", album}, {"ARTIST", "Anna"}, {"TITLE", name}});
  for (const char* kopie : {"nach2", "nach3"}) fs::copy(ganz, t / kopie, fs::copy_options::recursive);
  const Lauf einmal = starte({"--umwandeln", ganz});
  ASSERT_EQ(einmal.code, 0) << einmal.fehler;

  const std::vector<std::string> namen = {"a1", "a2", "b1", "b2"};
  for (const auto& [kopie, bei] : std::vector<std::pair<std::string, int>>{{"nach2", 2}, {"nach3", 3}}) {
    SCOPED_TRACE(kopie);
    const std::string o = t / kopie;
    const Lauf abgebrochen = starte({"--umwandeln", o}, abbruch(bei, "rename", " Hz).flac", true));
    ASSERT_TRUE(abgebrochen.getoetet) << abgebrochen.fehler;
    for (size_t i = 0; i < namen.size(); ++i) {
      const std::string e = o + "/" + namen[i] + " (432 Hz).flac";
      EXPECT_EQ(gibtEs(e), static_cast<int>(i) < bei) << e;
      if (static_cast<int>(i) < bei) {
        EXPECT_TRUE(ton(e) == ton(ganz + "/" + namen[i] + " (432 Hz).flac")) << e;
      }
    }
    // The second album's signals are only begun once the first is written.
    if (bei == 2) {
      for (const std::string& n : TempOrdner::namenIn(o)) EXPECT_EQ(n.find(".b"), std::string::npos) << n;
    }

    const Lauf weiter = starte({"--umwandeln", o});
    EXPECT_EQ(weiter.code, 0) << weiter.fehler;
    for (const std::string& n : namen) {
      const std::string e = n + " (432 Hz).flac";
      EXPECT_TRUE(ton(o + "/" + e) == ton(ganz + "/" + e)) << e << " klingt anders als nach einem Lauf";
    }
    for (const std::string& n : TempOrdner::namenIn(o)) EXPECT_NE(n[0], '.') << n;
  }
}

// A library album with one track, replaced in place with backup.
struct Ersetzfall {
  TempOrdner t;
  std::string sammlung = ordner(t / "Musik/Sammlung");
  std::string album = ordner(sammlung + "/Kuenstlerin/Platte");
  std::string original = album + "/01 a.flac";
  std::string sicherung;
  std::string bytes;

  explicit Ersetzfall(std::optional<std::string> eigeneSicherung = std::nullopt, double sekunden = 1.5) {
    musik(original, 440.0, sekunden, tags("Erstes", "1"));
    bytes = liesText(original);
    sicherung = eigeneSicherung ? *eigeneSicherung : t / "Originale vor 432";
  }
  std::vector<std::string> argumente() const {
    std::vector<std::string> a{"--umwandeln", album, "--ersetzen", sammlung};
    if (sicherung != t / "Originale vor 432") a.insert(a.end(), {"--sicherung", sicherung});
    return a;
  }
  // The swap is complete: the converted file in the original's place, the
  // original byte for byte in the backup, nothing else left.
  void pruefeFertig(const std::string& was) const {
    EXPECT_TRUE(Metadaten::herkunft(original).has_value()) << was;
    EXPECT_EQ(liesText(sicherung + "/Kuenstlerin/Platte/01 a.flac"), bytes) << was;
    EXPECT_EQ(TempOrdner::namenIn(album), std::vector<std::string>{"01 a.flac"}) << was;
    EXPECT_EQ(TempOrdner::namenIn(sicherung + "/Kuenstlerin/Platte"), std::vector<std::string>{"01 a.flac"}) << was;
  }
};

// Each state a kill between the steps of a replacement leaves is completed
// by one rerun with the same options.
TEST(Wiederaufnahme, ErsetzenVollendet) {
  const struct {
    const char* was;
    const char* art;
    const char* pfad;
    bool nach;
  } faelle[] = {
      // The result beside its filed original, not swapped yet.
      {"vor dem Sichern", "rename", "Platte/01 a.flac", false},
      // The original in the backup, the result still under its "(432 Hz)" name.
      {"nach dem Sichern", "rename", "Platte/01 a.flac", true},
  };
  for (const auto& f : faelle) {
    Ersetzfall e;
    const Lauf abgebrochen = starte(e.argumente(), abbruch(1, f.art, f.pfad, f.nach));
    ASSERT_TRUE(abgebrochen.getoetet) << f.was << abgebrochen.fehler;
    ASSERT_TRUE(gibtEs(e.album + "/01 a (432 Hz).flac")) << f.was;
    const Lauf weiter = starte(e.argumente());
    EXPECT_EQ(weiter.code, 0) << f.was << weiter.fehler;
    EXPECT_TRUE(enthaelt(weiter.fehler, "  ersetzt: 1, liegengeblieben: 0\n")) << f.was << weiter.fehler;
    e.pruefeFertig(f.was);
  }
}

// Across volumes: killed after the original's copy took its name in the
// backup, before the original left the library (it lies in both then).
TEST(Wiederaufnahme, ErsetzenUeberDatentraegerVollendet) {
  TempOrdner fremd;
  Tmpfs d(fremd.pfad(), "64m");
  ABLAGE_BRAUCHT(d.bereit());
  Ersetzfall e(ordner(d / "Sicherung"));
  const Lauf abgebrochen = starte(e.argumente(), abbruch(1, "unlink", "Platte/01 a.flac", false));
  ASSERT_TRUE(abgebrochen.getoetet) << abgebrochen.fehler;
  ASSERT_EQ(liesText(e.sicherung + "/Kuenstlerin/Platte/01 a.flac"), e.bytes);
  ASSERT_EQ(liesText(e.original), e.bytes);
  const Lauf weiter = starte(e.argumente());
  EXPECT_EQ(weiter.code, 0) << weiter.fehler;
  e.pruefeFertig("über Datenträger");
}

// A result of an earlier run that does not fit its original (a short one,
// as an older version made of a damaged file) is never put in its place.
TEST(Wiederaufnahme, ErsetztNieDurchUnplausiblesErgebnis) {
  Ersetzfall e(std::nullopt, 3.0);
  const std::string kurz = ordner(e.t / "kurz");
  musik(kurz + "/01 a.flac", 440.0, 1.5, tags("Erstes", "1"));
  ASSERT_EQ(starte({"--umwandeln", kurz}).code, 0);
  fs::copy_file(kurz + "/01 a (432 Hz).flac", e.album + "/01 a (432 Hz).flac");
  const Lauf l = starte(e.argumente());
  EXPECT_EQ(l.code, 1) << l.fehler;
  EXPECT_TRUE(enthaelt(l.fehler, "  nicht ersetzt: 01 a.flac — ")) << l.fehler;
  EXPECT_EQ(liesText(e.original), e.bytes);
  EXPECT_FALSE(gibtEs(e.sicherung));
}

// Filing into a library on another volume: killed after the result took its
// name in the library, before its inbox copy was removed. The rerun sees
// the identical copy in place, completes the move and empties the inbox.
TEST(Wiederaufnahme, EinpflegenUeberDatentraegerVollendet) {
  TempOrdner t;
  Tmpfs d(t.pfad(), "64m");
  ABLAGE_BRAUCHT(d.bereit());
  const std::string eingang = ordner(t / "Eingang");
  const std::string album = ordner(eingang + "/Platte");
  const std::string sammlung = ordner(d / "Sammlung");
  const std::string erledigt = ordner(t / "Erledigt");
  musik(album + "/01 a.flac", 440.0, 1.5, tags("Erstes", "1"));
  const std::vector<std::string> argumente{"--umwandeln", eingang, "--einpflegen", sammlung, "--eingang-leeren", erledigt};

  const Lauf abgebrochen = starte(argumente, abbruch(1, "unlink", "Platte/01 a (432 Hz).flac", false));
  ASSERT_TRUE(abgebrochen.getoetet) << abgebrochen.fehler;
  const std::string gefuehrt = sammlung + "/Kuenstlerin/Platte (432 Hz)/01 Erstes.flac";
  ASSERT_TRUE(gibtEs(gefuehrt)) << ::testing::PrintToString(inhalt(sammlung));
  ASSERT_TRUE(gibtEs(album + "/01 a (432 Hz).flac"));

  const Lauf weiter = starte(argumente);
  EXPECT_EQ(weiter.code, 0) << weiter.fehler;
  EXPECT_TRUE(enthaelt(weiter.fehler, "  eingepflegt: 1, uebersprungen: 0\n")) << weiter.fehler;
  EXPECT_TRUE(enthaelt(weiter.fehler, "  weggeraeumt: Platte\n")) << weiter.fehler;
  EXPECT_TRUE(Metadaten::herkunft(gefuehrt).has_value());
  EXPECT_FALSE(gibtEs(album));
  EXPECT_EQ(TempOrdner::namenIn(erledigt + "/Platte"), std::vector<std::string>{"01 a.flac"});
}

// Emptying the inbox into a done folder on another volume: killed after the
// album folder took its name there, before the inbox was cleaned. The rerun
// finds the complete copy and clears the inbox.
TEST(Wiederaufnahme, EingangUeberDatentraegerVollendet) {
  TempOrdner t;
  Tmpfs d(t.pfad(), "64m");
  ABLAGE_BRAUCHT(d.bereit());
  const std::string eingang = ordner(t / "Eingang");
  const std::string album = ordner(eingang + "/Platte");
  const std::string sammlung = ordner(t / "Musik/Sammlung");
  const std::string erledigt = ordner(d / "Erledigt");
  musik(album + "/01 a.flac", 440.0, 1.5, tags("Erstes", "1"));
  musik(album + "/02 b.flac", 440.0, 1.5, tags("Zweites", "2"));
  schreibeText(album + "/cover.jpg", "\xFF\xD8\xFF\xE0 kein echtes Bild");
  const std::vector<std::string> argumente{"--umwandeln", eingang, "--einpflegen", sammlung, "--eingang-leeren", erledigt};

  const Lauf abgebrochen = starte(argumente, abbruch(1, "rename", "Erledigt/Platte", true));
  ASSERT_TRUE(abgebrochen.getoetet) << abgebrochen.fehler;
  ASSERT_TRUE(gibtEs(erledigt + "/Platte/01 a.flac"));
  ASSERT_TRUE(gibtEs(album + "/01 a.flac"));

  const Lauf weiter = starte(argumente);
  EXPECT_EQ(weiter.code, 0) << weiter.fehler;
  EXPECT_TRUE(enthaelt(weiter.fehler, "  weggeraeumt: Platte\n")) << weiter.fehler;
  EXPECT_FALSE(gibtEs(album));
  EXPECT_EQ(TempOrdner::namenIn(erledigt + "/Platte"), (std::vector<std::string>{"01 a.flac", "02 b.flac", "cover.jpg"}));
  EXPECT_TRUE(gibtEs(sammlung + "/Kuenstlerin/Platte (432 Hz)/01 Erstes.flac"));
}

// Hidden entries anywhere below `wurzel` (also on a file system mounted
// there) other than the program's own folders and marker: what a run left.
std::vector<std::string> versteckteReste(const std::string& wurzel) {
  std::vector<std::string> r;
  for (const std::string& n : versteckte(wurzel)) {
    const std::string name = fs::path(n).filename().string();
    if (name != ".quenlar-neu" && name != ".quenlar-weg" && name != ".quenlar-durchreise") r.push_back(n);
  }
  return r;
}

// A kill point that stops the process (SIGSTOP) instead of ending it, at
// the `bei`-th such operation, and writes every counted operation to
// `protokoll`.
Optionen anhalten(const std::string& art, const std::string& pfad, const std::string& protokoll, int bei = 1) {
  Optionen o = abbruch(bei, art, pfad, false);
  o.umgebung["QUENLAR_ABBRUCH_ANHALTEN"] = "1";
  o.umgebung["QUENLAR_ABBRUCH_PROTOKOLL"] = protokoll;
  return o;
}

// An inbox holding the album "Platte" with one or two tracks, a library, a
// done folder not there yet, and the arguments of a filing run over them
// that empties the inbox.
struct Eingangslauf {
  TempOrdner t;
  std::string eingang = ordner(t / "Eingang");
  std::string album = ordner(eingang + "/Platte");
  std::string sammlung = ordner(t / "Musik/Sammlung");
  std::string erledigt = t / "Erledigt";
  std::vector<std::string> argumente{"--umwandeln", eingang, "--einpflegen", sammlung, "--eingang-leeren", erledigt};

  explicit Eingangslauf(int stuecke) {
    musik(album + "/01 a.flac", 440.0, 1.5, tags("Erstes", "1"));
    if (stuecke > 1) musik(album + "/02 b.flac", 440.0, 1.5, tags("Zweites", "2"));
  }
};

// Killed while a hidden file of one of three kinds is in work (the tag
// rewrite of a result beside its source, the partial folder of an album moved
// into a done folder on another volume, the notice file of the library),
// then run again with the same options: the rerun removes every leftover at
// once, however young, names the count on its line, and leaves no hidden
// file anywhere.
TEST(Wiederaufnahme, AbbruchLaesstNichtsVerstecktesZurueck) {
  const struct {
    const char* was;
    bool eingang;       // filing from an inbox whose done folder is on another volume
    const char* art;
    const char* pfad;   // the kill point: the first such operation on this path
    const char* rest;   // what the kill leaves (part of its name)
  } faelle[] = {
      {"Etiketten", false, "rename", ".teil.flac.teil.", ".teil.flac.teil."},
      {"Erledigt", true, "close", "Erledigt/.Platte.", "Erledigt/.Platte."},
      {"Meldung", false, "rename", ".quenlar-neu/.", ".quenlar-neu/."},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.was);
    const Eingangslauf e(2);
    const TempOrdner& t = e.t;
    const std::string& sammlung = e.sammlung;
    Tmpfs d(t.pfad(), "64m");
    ABLAGE_BRAUCHT(d.bereit());
    std::vector<std::string> argumente = e.argumente;
    if (f.eingang) {
      argumente.back() = d / "Erledigt";
    } else {
      argumente.resize(4);
      argumente[1] = e.album;
    }

    const Lauf abgebrochen = starte(argumente, abbruch(1, f.art, f.pfad, false));
    ASSERT_TRUE(abgebrochen.getoetet) << abgebrochen.fehler;
    const std::vector<std::string> reste = versteckteReste(t.pfad());
    ASSERT_TRUE(std::any_of(reste.begin(), reste.end(), [&](const std::string& n) { return enthaelt(n, f.rest); }))
        << ::testing::PrintToString(reste);
    // Each hidden entry directly in its folder counts once (a partial
    // folder with what is in it). A signal the album pass kept has a rule
    // of its own: the run takes it up or removes it, uncounted.
    int oben = 0;
    for (const std::string& n : reste) {
      if (n.ends_with(".teil.f32")) continue;
      bool inVerstecktem = false;
      for (fs::path p = fs::path(n).parent_path(); !p.empty(); p = p.parent_path())
        inVerstecktem = inVerstecktem || (p.filename().string()[0] == '.' && p.filename() != ".quenlar-neu");
      oben += inVerstecktem ? 0 : 1;
    }

    const Lauf weiter = starte(argumente);
    EXPECT_EQ(weiter.code, 0) << weiter.fehler;
    EXPECT_TRUE(enthaelt(weiter.fehler, QuenlarConverter::lok("umwandeln.reste", oben) + "\n")) << oben << weiter.fehler;
    EXPECT_EQ(versteckteReste(t.pfad()), std::vector<std::string>{});
    EXPECT_TRUE(gibtEs(sammlung + "/Kuenstlerin/Platte (432 Hz)/01 Erstes.flac")) << ::testing::PrintToString(inhalt(sammlung));
    EXPECT_TRUE(gibtEs(sammlung + "/Kuenstlerin/Platte (432 Hz)/02 Zweites.flac"));
  }
}

// Waits (at most two minutes) until the run stands at its stop point: its
// protocol names the path.
bool stehtBei(const std::string& protokoll, const std::string& pfad) {
  return testhilfe::warteBis([&] { return gibtEs(protokoll) && enthaelt(liesText(protokoll), pfad); },
                             std::chrono::minutes(2), std::chrono::milliseconds(5));
}

// Two runs of one job over the album "Platte", overlapping: the second has
// decided the album and stands still before it takes up its first file;
// the first works until it stands still at the first operation on a path
// that holds `halt`, and `dazwischen` looks at the folders then. The second
// goes on to its end, then the first: their ends in `zweiter` and `erster`.
// Both run on one processor (`anhalten`): a stop that did not halt the
// calling thread at once let it take the lock before it stood still, and
// the first run waited for it for ever.
void ueberholt(const TempOrdner& t, const std::vector<std::string>& argumente, const std::string& halt,
               const std::function<void()>& dazwischen, Lauf& zweiter, Lauf& erster) {
  const std::string protokollZwei = t / "protokoll2", protokollEins = t / "protokoll1";
  Hintergrund zwei(argumente, anhalten("flock", "Platte/01 a.flac", protokollZwei));
  ASSERT_TRUE(stehtBei(protokollZwei, "Platte/01 a.flac")) << zwei.fehlerBisher();
  Hintergrund eins(argumente, anhalten("", halt, protokollEins));
  ASSERT_TRUE(stehtBei(protokollEins, halt)) << eins.fehlerBisher();
  ASSERT_NO_FATAL_FAILURE(dazwischen());

  zwei.signal(SIGCONT);
  zweiter = zwei.ende();
  eins.signal(SIGCONT);
  erster = eins.ende();
}

// The moment between creating a hidden file and locking it: a run stands
// still right after its tag rewrite created its hidden file, and a second
// run over the folder sweeps it away meanwhile (it is nobody's yet). The
// first run then finds its name gone, starts the file anew and ends as if
// nothing had happened, and so does the second; nothing hidden is left.
TEST(Wiederaufnahme, KehrausZwischenAnlegenUndSperren) {
  TempOrdner t;
  const std::string album = ordner(t / "Platte");
  musik(album + "/01 a.flac", 440.0, 1.5, tags("Erstes", "1"));
  const std::string protokoll = t / "protokoll";
  Hintergrund erster({"--umwandeln", album}, anhalten("flock", ".teil.flac.teil.", protokoll));
  ASSERT_TRUE(testhilfe::warteBis(
      [&] {
        return (gibtEs(protokoll) && enthaelt(liesText(protokoll), ".teil.flac.teil.")) ||
               gibtEs(album + "/01 a (432 Hz).flac");
      },
      std::chrono::minutes(2), std::chrono::milliseconds(5)));
  ASSERT_TRUE(gibtEs(protokoll)) << "the rewrite's hidden file was never locked";
  const std::vector<std::string> vorher = versteckteReste(t.pfad());
  ASSERT_TRUE(std::any_of(vorher.begin(), vorher.end(), [](const std::string& n) { return enthaelt(n, ".teil.flac.teil."); }))
      << ::testing::PrintToString(vorher);

  // The second run sweeps, then waits for the first to be done with the
  // source.
  Hintergrund zweiter({"--umwandeln", album});
  ASSERT_TRUE(zweiter.wartetAuf(QuenlarConverter::lok("umwandeln.reste", 1) + "\n")) << zweiter.fehlerBisher();
  for (const std::string& n : versteckteReste(t.pfad())) EXPECT_FALSE(enthaelt(n, ".teil.flac.teil.")) << n;

  erster.signal(SIGCONT);
  const Lauf l = erster.ende();
  const Lauf l2 = zweiter.ende();
  EXPECT_EQ(l.code, 0) << l.fehler << l.aus;
  EXPECT_EQ(l2.code, 0) << l2.fehler << l2.aus;
  EXPECT_TRUE(Metadaten::herkunft(album + "/01 a (432 Hz).flac").has_value());
  EXPECT_EQ(versteckteReste(t.pfad()), std::vector<std::string>{});
}

// Two filing runs over one inbox, overlapping: the second has decided the
// album and stands still before it takes up its first file; the first
// converts and files the album and stands still before its notice and
// inbox steps. Then the second goes on: it finds the album filed by the
// first and files no second copy, leaves no duplicate in the inbox and
// moves the album to the done folder; then the first ends. Both end
// cleanly, and a third run has nothing left to do.
TEST(Wiederaufnahme, UeberlappendesEinpflegenLegtNichtsDoppelt) {
  const Eingangslauf f(2);
  const std::string ziel = f.sammlung + "/Kuenstlerin/Platte (432 Hz)";
  const auto eingepflegt = [&] {
    ASSERT_EQ(TempOrdner::namenIn(ziel), (std::vector<std::string>{"01 Erstes.flac", "02 Zweites.flac"}));
  };
  Lauf l2, l1;
  ASSERT_NO_FATAL_FAILURE(ueberholt(f.t, f.argumente, ".quenlar-neu", eingepflegt, l2, l1));
  EXPECT_EQ(l2.code, 0) << l2.fehler << l2.aus;
  EXPECT_EQ(l1.code, 0) << l1.fehler;
  EXPECT_TRUE(enthaelt(l2.fehler, "  weggeraeumt: Platte\n")) << l2.fehler;
  EXPECT_EQ(TempOrdner::namenIn(ziel), (std::vector<std::string>{"01 Erstes.flac", "02 Zweites.flac"}));
  EXPECT_FALSE(gibtEs(f.album)) << ::testing::PrintToString(inhalt(f.eingang));
  EXPECT_EQ(TempOrdner::namenIn(f.erledigt + "/Platte"), (std::vector<std::string>{"01 a.flac", "02 b.flac"}));
  for (const std::string& n : inhalt(f.t.pfad())) EXPECT_FALSE(enthaelt(n, "(432 Hz).flac")) << n;

  const Lauf dritter = starte(f.argumente);
  EXPECT_EQ(dritter.code, 0) << dritter.fehler;
}

// Two runs over one inbox empty it at the same time: the first stands still
// just before it moves the album into the done folder, the second moves it
// meanwhile. The first finds the album gone and ends cleanly: nothing was
// left for it to move.
TEST(Wiederaufnahme, ZweiLaeufeLeerenEinenEingang) {
  const Eingangslauf f(1);

  const std::string protokoll = f.t / "protokoll";
  Hintergrund erster(f.argumente, anhalten("rename", "Erledigt/Platte", protokoll));
  ASSERT_TRUE(stehtBei(protokoll, "Erledigt/Platte")) << erster.fehlerBisher();
  const Lauf zweiter = starte(f.argumente);
  erster.signal(SIGCONT);
  const Lauf l = erster.ende();
  EXPECT_EQ(zweiter.code, 0) << zweiter.fehler;
  EXPECT_TRUE(enthaelt(zweiter.fehler, "  weggeraeumt: Platte\n")) << zweiter.fehler;
  EXPECT_EQ(l.code, 0) << l.fehler;
  EXPECT_FALSE(enthaelt(l.fehler, "bleibt liegen")) << l.fehler;
  EXPECT_FALSE(gibtEs(f.album));
  EXPECT_EQ(TempOrdner::namenIn(f.erledigt + "/Platte"), std::vector<std::string>{"01 a.flac"});
  EXPECT_EQ(TempOrdner::namenIn(f.sammlung + "/Kuenstlerin/Platte (432 Hz)"), std::vector<std::string>{"01 Erstes.flac"});
}

// Two runs over one inbox without a library, overlapping: the second has
// decided the album and stands still before it takes up its first file; the
// first converts the album and stands still as its inbox step begins (the
// inbox's transit marker). The second goes on, finds the results in place
// and moves the album to the done folder. The first then finds the album
// gone: nothing stays in the inbox, so it reports nothing as staying.
TEST(Wiederaufnahme, EingangDenEinAndererLaufGeleertHatBleibtNichtLiegen) {
  const Eingangslauf f(2);
  const std::vector<std::string> ohneSammlung{"--umwandeln", f.eingang, "--eingang-leeren", f.erledigt};
  const auto umgerechnet = [&] { ASSERT_TRUE(gibtEs(f.album + "/02 b (432 Hz).flac")); };
  Lauf l2, l1;
  ASSERT_NO_FATAL_FAILURE(ueberholt(f.t, ohneSammlung, "Eingang/.quenlar-durchreise", umgerechnet, l2, l1));
  EXPECT_EQ(l2.code, 0) << l2.fehler;
  EXPECT_TRUE(enthaelt(l2.fehler, "  weggeraeumt: Platte\n")) << l2.fehler;
  EXPECT_EQ(l1.code, 0) << l1.fehler;
  EXPECT_FALSE(enthaelt(l1.fehler, "bleibt liegen")) << l1.fehler;
  EXPECT_TRUE(enthaelt(l1.aus, "✔ 01 a (432 Hz).flac")) << l1.aus;
  EXPECT_FALSE(gibtEs(f.album));
  EXPECT_EQ(TempOrdner::namenIn(f.erledigt + "/Platte"),
            (std::vector<std::string>{"01 a (432 Hz).flac", "01 a.flac", "02 b (432 Hz).flac", "02 b.flac"}));
}

// Two filing runs over one inbox: the first has stored its result beside
// the source and stands still before it files it (its first folder in the
// library); the second finds that result in place, counts the album as done
// and empties the inbox meanwhile. It must leave the album where it is (the
// first run still works on it), with the reason and without failing; then
// the first files its result and moves the album to the done folder itself.
TEST(Wiederaufnahme, EingangWartetAufDasEinpflegenEinesAnderenLaufs) {
  const Eingangslauf f(1);

  const std::string protokoll = f.t / "protokoll";
  Hintergrund erster(f.argumente, anhalten("mkdir", "Sammlung/Kuenstlerin", protokoll));
  ASSERT_TRUE(stehtBei(protokoll, "Sammlung/Kuenstlerin")) << erster.fehlerBisher();
  ASSERT_TRUE(gibtEs(f.album + "/01 a (432 Hz).flac"));
  const Lauf zweiter = starte(f.argumente);
  erster.signal(SIGCONT);
  const Lauf l = erster.ende();
  EXPECT_EQ(zweiter.code, 0) << zweiter.fehler << zweiter.aus;
  EXPECT_FALSE(enthaelt(zweiter.fehler, "  weggeraeumt: Platte\n")) << zweiter.fehler;
  EXPECT_TRUE(enthaelt(zweiter.fehler, "  bleibt liegen: Platte — Ein anderer Lauf arbeitet noch an Dateien darin"))
      << zweiter.fehler;
  EXPECT_TRUE(enthaelt(zweiter.fehler, "  eingepflegt: 0, uebersprungen: 1\n")) << zweiter.fehler;
  EXPECT_EQ(l.code, 0) << l.fehler << l.aus;
  EXPECT_TRUE(enthaelt(l.fehler, "  weggeraeumt: Platte\n")) << l.fehler;
  EXPECT_FALSE(gibtEs(f.album)) << ::testing::PrintToString(inhalt(f.eingang));
  EXPECT_EQ(TempOrdner::namenIn(f.erledigt + "/Platte"), std::vector<std::string>{"01 a.flac"});
  EXPECT_EQ(TempOrdner::namenIn(f.sammlung + "/Kuenstlerin/Platte (432 Hz)"), std::vector<std::string>{"01 Erstes.flac"});
}

// Two runs of one filing job over an inbox: the second has decided the album
// and stands still before it takes up its first file; the first converts the
// album and dies (kill -9) at a step after it wrote results beside their
// sources: after the first, after the last, after it filed the first, just
// before its notice or its inbox step; or the first is a plain run that
// files nothing. The second goes on, finds the results in place, files
// every one the first left and moves the album's sources alone into the
// done folder: the library gets the whole album, the done folder no result.
TEST(Wiederaufnahme, ErgebnisseEinesGestorbenenLaufsWerdenEingepflegt) {
  const struct {
    const char* was;
    const char* art;   // the kill point: the first such operation on a path holding `pfad`
    const char* pfad;  // (none: the first run is a plain one, and ends by itself)
    bool nach;
  } faelle[] = {
      {"nach dem ersten Ergebnis", "rename", "Platte/01 a (432 Hz).flac", true},
      {"nach dem letzten Ergebnis", "rename", "Platte/02 b (432 Hz).flac", true},
      {"nach dem ersten Einpflegen", "rename", "Platte (432 Hz)/01 Erstes.flac", true},
      {"vor der Meldung", "rename", ".quenlar-neu/", false},
      {"vor dem Eingang", "rename", "Erledigt/Platte", false},
      {"ohne Einpflegen", nullptr, nullptr, false},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.was);
    const Eingangslauf e(2);
    const std::string protokoll = e.t / "protokoll";
    Hintergrund zweiter(e.argumente, anhalten("flock", "Platte/01 a.flac", protokoll));
    ASSERT_TRUE(stehtBei(protokoll, "Platte/01 a.flac")) << zweiter.fehlerBisher();
    if (f.art) {
      const Lauf erster = starte(e.argumente, abbruch(1, f.art, f.pfad, f.nach));
      ASSERT_TRUE(erster.getoetet) << erster.fehler;
    } else {
      const Lauf erster = starte({"--umwandeln", e.eingang});
      ASSERT_EQ(erster.code, 0) << erster.fehler;
    }
    zweiter.signal(SIGCONT);
    const Lauf l = zweiter.ende();
    EXPECT_EQ(l.code, 0) << l.fehler << l.aus;
    const std::string ziel = e.sammlung + "/Kuenstlerin/Platte (432 Hz)";
    for (const char* n : {"01 Erstes.flac", "02 Zweites.flac"}) {
      const bool da = Metadaten::herkunft(ziel + "/" + n).has_value();
      EXPECT_TRUE(da) << n << ::testing::PrintToString(inhalt(e.sammlung));
      if (da) {
        EXPECT_NEAR(Messung::miss(ziel + "/" + n).a4Hz, 432.0, 1.0) << n;
      }
    }
    EXPECT_EQ(TempOrdner::namenIn(e.erledigt + "/Platte"), (std::vector<std::string>{"01 a.flac", "02 b.flac"}))
        << ::testing::PrintToString(inhalt(e.t.pfad()));
    EXPECT_FALSE(gibtEs(e.album)) << ::testing::PrintToString(inhalt(e.eingang));
  }
}

// Every counted operation written to `protokoll`, nothing stopped.
Optionen protokolliert(const std::string& art, const std::string& pfad, const std::string& protokoll) {
  Optionen o = abbruch(0, art, pfad, false);
  o.eineCpu = false;
  o.umgebung["QUENLAR_ABBRUCH_PROTOKOLL"] = protokoll;
  return o;
}

// Two runs of one job over a two-track album, each with two workers, while
// someone else holds the album's first track: neither may hold one track
// while it waits for the other. The first run is held still (SIGSTOP) the
// moment the first track is let go, until the second run has taken that
// track; a run that held the second track meanwhile would now wait for the
// other for ever, and so would the other for it. Both must end on their
// own, the album converted once.
TEST(Wiederaufnahme, ZweiLaeufeWartenNieAufeinander) {
  TempOrdner t;
  const std::string album = ordner(t / "Platte");
  musik(album + "/01 a.flac", 440.0, 2.0, tags("Erstes", "1"));
  musik(album + "/02 b.flac", 440.0, 2.0, tags("Zweites", "2"));
  const std::vector<std::string> argumente{"--umwandeln", album};
  int fremd = ::open((album + "/01 a.flac").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fremd, 0);
  ASSERT_EQ(::flock(fremd, LOCK_EX), 0);

  Optionen drei;
  drei.prozessoren = 3;
  drei.hoechstensSekunden = 90;
  Hintergrund a(argumente, drei);
  // A stands before the first track: holding the second, or giving way.
  ASSERT_TRUE(testhilfe::warteBis(
      [&] {
        const std::string f = a.fehlerBisher();
        return enthaelt(f, "  02 b.flac …\n") || enthaelt(f, "ein anderer Lauf arbeitet gerade daran");
      },
      std::chrono::minutes(1), std::chrono::milliseconds(5)))
      << a.fehlerBisher();

  const std::string protokoll = t / "protokoll";
  Optionen andere = protokolliert("flock", "Platte/01 a.flac", protokoll);
  andere.prozessoren = 3;
  andere.ersterProzessor = 3;
  andere.hoechstensSekunden = 90;
  Hintergrund b(argumente, andere);
  // B has tried to take the first track up.
  ASSERT_TRUE(stehtBei(protokoll, "Platte/01 a.flac")) << b.fehlerBisher();

  a.signal(SIGSTOP);
  ::close(fremd);
  ASSERT_TRUE(testhilfe::warteBis([&] { return enthaelt(b.fehlerBisher(), "  01 a.flac …\n"); },
                                  std::chrono::minutes(1), std::chrono::milliseconds(5)))
      << b.fehlerBisher();
  a.signal(SIGCONT);

  const Lauf la = a.ende(), lb = b.ende();
  ASSERT_FALSE(la.getoetet) << "hängt: " << la.fehler;
  ASSERT_FALSE(lb.getoetet) << "hängt: " << lb.fehler;
  EXPECT_EQ(la.code, 0) << la.fehler << la.aus;
  EXPECT_EQ(lb.code, 0) << lb.fehler << lb.aus;
  // The first run said that it gave way; it was never a failure.
  EXPECT_TRUE(enthaelt(la.fehler, "  Platte: ein anderer Lauf arbeitet gerade daran – kommt später dran\n")) << la.fehler;
  for (const char* e : {"01 a (432 Hz).flac", "02 b (432 Hz).flac"}) {
    EXPECT_TRUE(Metadaten::herkunft(album + "/" + e).has_value()) << e;
    EXPECT_EQ(wieOft(la.aus + lb.aus, std::string("   ✔ ") + e + "\n"), 1u) << e << la.aus << lb.aus;
  }
  for (const std::string& n : TempOrdner::namenIn(album)) EXPECT_NE(n[0], '.') << n;
}

// A run whose album another run holds while that one stands still (Ctrl-Z
// in its terminal): it gives way, and once nothing else is left it says,
// once, that it waits for the other run; when that one goes on, both end,
// the album converted once.
TEST(Wiederaufnahme, WartetAufEinenAngehaltenenLauf) {
  TempOrdner t;
  const std::string album = ordner(t / "Platte");
  musik(album + "/01 a.flac", 440.0, 1.5, tags("Erstes", "1"));
  musik(album + "/02 b.flac", 440.0, 1.5, tags("Zweites", "2"));
  const std::vector<std::string> argumente{"--umwandeln", album};

  // The first run stands still as it takes up the second track, holding the
  // first.
  const std::string protokoll = t / "protokoll";
  Hintergrund erster(argumente, anhalten("flock", "Platte/02 b.flac", protokoll));
  ASSERT_TRUE(stehtBei(protokoll, "Platte/02 b.flac")) << erster.fehlerBisher();
  Optionen begrenzt;
  begrenzt.hoechstensSekunden = 90;
  Hintergrund zweiter(argumente, begrenzt);
  const std::string warten = QuenlarConverter::lok("umwandeln.wartet") + "\n";
  ASSERT_TRUE(zweiter.wartetAuf(warten, 60)) << zweiter.fehlerBisher();
  // It keeps waiting (and trying) a while, then the first run goes on.
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  erster.signal(SIGCONT);
  const Lauf a = erster.ende(), b = zweiter.ende();
  ASSERT_FALSE(b.getoetet) << "hängt: " << b.fehler;
  EXPECT_EQ(a.code, 0) << a.fehler << a.aus;
  EXPECT_EQ(b.code, 0) << b.fehler << b.aus;
  EXPECT_EQ(wieOft(b.fehler, warten), 1u) << b.fehler;
  EXPECT_TRUE(enthaelt(b.fehler, "  Platte: ein anderer Lauf arbeitet gerade daran – kommt später dran\n")) << b.fehler;
  for (const char* e : {"01 a (432 Hz).flac", "02 b (432 Hz).flac"}) {
    EXPECT_TRUE(Metadaten::herkunft(album + "/" + e).has_value()) << e;
    EXPECT_EQ(wieOft(a.aus + b.aus, std::string("   ✔ ") + e + "\n"), 1u) << e << a.aus << b.aus;
  }
}

// Two runs replacing the filed originals of one library in place, the second
// a moment behind the first: it has decided every file, and stands still as
// it takes up the first; the first run converts and replaces them all. A
// WAV or MP3 original whose FLAC result took its place meanwhile is done --
// by the first run: the second counts it so in its report and its exit
// code, whether it had opened the original already (the WAV) or finds it
// gone (the MP3).
TEST(Wiederaufnahme, ZweitesErsetzenZaehltDasErsteAlsFertig) {
  TESTHILFE_BRAUCHT_WERKZEUGE("ffmpeg");
  TempOrdner t;
  const std::string sammlung = ordner(t / "Musik/Sammlung");
  const std::string album = ordner(sammlung + "/Kuenstlerin/Platte");
  musik(album + "/01 a.wav", 440.0, 2.0);
  musik(t / "ton.wav", 440.0, 2.0);
  ASSERT_EQ(testhilfe::fuehreAus("ffmpeg -nostdin -loglevel error -i " + testhilfe::zitiere(t / "ton.wav") +
                                 " -c:a libmp3lame -b:a 192k " + testhilfe::zitiere(album + "/02 b.mp3")),
            0);
  const std::string wav = liesText(album + "/01 a.wav"), mp3 = liesText(album + "/02 b.mp3");
  const std::vector<std::string> argumente{"--umwandeln", album, "--ersetzen", sammlung};

  const std::string protokoll = t / "protokoll";
  Hintergrund zweiter(argumente, anhalten("flock", "Platte/01 a.wav", protokoll));
  ASSERT_TRUE(stehtBei(protokoll, "Platte/01 a.wav")) << zweiter.fehlerBisher();
  const Lauf erster = starte(argumente);
  ASSERT_EQ(erster.code, 0) << erster.fehler;
  ASSERT_TRUE(enthaelt(erster.fehler, "  ersetzt: 2, liegengeblieben: 0\n")) << erster.fehler;
  zweiter.signal(SIGCONT);
  const Lauf l = zweiter.ende();

  EXPECT_EQ(l.code, 0) << l.fehler << l.aus;
  EXPECT_FALSE(enthaelt(l.aus, "geändert")) << l.aus;
  for (const char* n : {"01 a.wav", "02 b.mp3"}) {
    const size_t ab = l.aus.find(std::string(n) + "\n");
    ASSERT_NE(ab, std::string::npos) << n << l.aus;
    const std::string eintrag = l.aus.substr(ab, l.aus.find("\n\n", ab) - ab);
    const std::string ergebnis = Pfadteile::stamm(n) + ".flac";
    EXPECT_TRUE(enthaelt(eintrag, ::lok("grund.andererLauf", ergebnis))) << eintrag;
    EXPECT_TRUE(enthaelt(eintrag + "\n", "   ✔ " + ergebnis + "\n")) << eintrag;
  }
  EXPECT_TRUE(enthaelt(l.fehler, "  ersetzt: 0, liegengeblieben: 0\n")) << l.fehler;
  // Replaced once: the results in the library, the originals whole in the backup.
  EXPECT_EQ(TempOrdner::namenIn(album), (std::vector<std::string>{"01 a.flac", "02 b.flac"}));
  for (const char* n : {"01 a.flac", "02 b.flac"}) EXPECT_TRUE(Metadaten::herkunft(album + "/" + n).has_value()) << n;
  const std::string sicherung = t / "Originale vor 432/Kuenstlerin/Platte";
  EXPECT_TRUE(liesText(sicherung + "/01 a.wav") == wav);
  EXPECT_TRUE(liesText(sicherung + "/02 b.mp3") == mp3);
}

// Ctrl-C in the middle of a twelve-track album, as its sixth track begins to
// be stretched: nothing of the album is written, the five tracks stretched
// so far wait hidden for the next run (the lines say so), and the next run
// stretches only the other seven and writes the album as one uninterrupted
// run does, leaving nothing hidden. A stretch is kept only where its file
// system has room for it, its result and 1 GiB besides: the albums lie on a
// file system of their own, not on the machine's disk, however full that is.
TEST(Wiederaufnahme, AngehaltenesAlbumGehtWeiter) {
  TempOrdner t;
  Tmpfs d(t.pfad(), "2g");
  ABLAGE_BRAUCHT(d.bereit());
  const std::string ganz = ordner(d / "ganz");
  std::vector<std::string> namen;
  for (int i = 1; i <= 12; ++i) {
    const std::string nr = (i < 10 ? "0" : "") + std::to_string(i);
    namen.push_back(nr);
    musik(ganz + "/" + nr + ".flac", 440.0, 1.5, tags("Titel " + nr, std::to_string(i)), 0.2 + 0.05 * (i % 5));
  }
  const std::string halb = d / "halb";
  fs::copy(ganz, halb, fs::copy_options::recursive);
  const Lauf einmal = starte({"--umwandeln", ganz});
  ASSERT_EQ(einmal.code, 0) << einmal.fehler;

  // Held still as the sixth signal is made; Ctrl-C; on again.
  const std::string protokoll = t / "protokoll";
  Hintergrund lauf({"--umwandeln", halb}, anhalten("flock", ".teil.f32", protokoll, 6));
  ASSERT_TRUE(testhilfe::warteBis([&] { return wieOft(gibtEs(protokoll) ? liesText(protokoll) : "", ".teil.f32") >= 6; },
                                  std::chrono::minutes(2), std::chrono::milliseconds(5)))
      << lauf.fehlerBisher();
  lauf.signal(SIGINT);
  lauf.signal(SIGCONT);
  const Lauf angehalten = lauf.ende();
  EXPECT_EQ(angehalten.code, 130) << angehalten.fehler;
  EXPECT_TRUE(enthaelt(angehalten.fehler, "✘ Abgebrochen (Strg+C): 0 Ergebnis(se) geschrieben")) << angehalten.fehler;
  EXPECT_TRUE(enthaelt(angehalten.fehler,
                       "  5 Stück(e) eines unfertigen Albums sind schon gestreckt und warten auf den nächsten Lauf.\n"))
      << angehalten.fehler;
  EXPECT_EQ(versteckte(halb), (std::vector<std::string>{".01 (432 Hz).teil.f32", ".02 (432 Hz).teil.f32",
                                                        ".03 (432 Hz).teil.f32", ".04 (432 Hz).teil.f32",
                                                        ".05 (432 Hz).teil.f32"}));
  for (const std::string& n : namen) EXPECT_FALSE(gibtEs(halb + "/" + n + " (432 Hz).flac")) << n;

  // The next run: every signal it writes is a stretch it made.
  const std::string geschrieben = t / "geschrieben";
  const Lauf weiter = starte({"--umwandeln", halb}, protokolliert("close", ".teil.f32", geschrieben));
  EXPECT_EQ(weiter.code, 0) << weiter.fehler;
  EXPECT_EQ(wieOft(gibtEs(geschrieben) ? liesText(geschrieben) : "", " close "), 7u)
      << (gibtEs(geschrieben) ? liesText(geschrieben) : "");
  for (const std::string& n : namen) {
    const std::string e = n + " (432 Hz).flac";
    const auto soll = ton(ganz + "/" + e);
    ASSERT_FALSE(soll.empty()) << e;
    EXPECT_TRUE(ton(halb + "/" + e) == soll) << e << " klingt anders als nach einem Lauf";
  }
  for (const std::string& n : TempOrdner::namenIn(halb)) EXPECT_NE(n[0], '.') << n;
}

// Ctrl-C once every file is converted, while the cue sheet follows them:
// nothing was left to stop, so the run ends as a finished one -- exit code
// 0, no line about a stop, the cue sheet written.
TEST(Wiederaufnahme, UnterbrechungNachAllemIstKeine) {
  TempOrdner t;
  const std::string quelle = ordner(t / "Quelle");
  musik(quelle + "/a.flac", 440.0, 2.0, {{"ALBUM", "Eins"}, {"TITLE", "A"}});
  schreibeText(quelle + "/Eins.cue", "FILE \"a.flac\" WAVE\n");
  const std::string protokoll = t / "protokoll";
  Hintergrund lauf({"--umwandeln", quelle}, anhalten("rename", "(432 Hz).cue", protokoll));
  ASSERT_TRUE(stehtBei(protokoll, "(432 Hz).cue")) << lauf.fehlerBisher();
  lauf.signal(SIGINT);
  lauf.signal(SIGCONT);
  const Lauf l = lauf.ende();
  EXPECT_EQ(l.code, 0) << l.fehler;
  EXPECT_FALSE(enthaelt(l.fehler, "Abgebrochen")) << l.fehler;
  EXPECT_TRUE(gibtEs(quelle + "/a (432 Hz).flac"));
  EXPECT_TRUE(gibtEs(quelle + "/Eins (432 Hz).cue"));
  EXPECT_FALSE(enthaelt(l.aus, "Nicht umgerechnet")) << l.aus;
}

// A FIFO and a link to /dev/zero named like audio files in an album folder:
// skipped with their reason within seconds; the album's real file converted.
TEST(Wiederaufnahme, FifoUndGeraetHaltenNichtAuf) {
  TempOrdner t;
  const std::string album = ordner(t / "Platte");
  musik(album + "/01 a.flac", 440.0, 1.5, tags("Erstes", "1"));
  ASSERT_EQ(::mkfifo((album + "/02 b.flac").c_str(), 0644), 0);
  fs::create_symlink("/dev/zero", album + "/03 c.wav");
  fs::create_symlink("/dev/urandom", album + "/04 d.mp3");
  Optionen grenze;
  grenze.hoechstensSekunden = 30;

  const Lauf l = starte({"--umwandeln", album}, grenze);
  ASSERT_FALSE(l.getoetet) << "hängt";
  EXPECT_EQ(l.code, 0) << l.fehler;
  EXPECT_LT(l.sekunden, 10);
  EXPECT_TRUE(gibtEs(album + "/01 a (432 Hz).flac"));
  for (const char* n : {"02 b.flac", "03 c.wav", "04 d.mp3"}) {
    const size_t ab = l.aus.find(std::string(n) + "\n");
    ASSERT_NE(ab, std::string::npos) << n << l.aus;
    EXPECT_TRUE(enthaelt(l.aus.substr(ab, 300), "keine gewöhnliche Datei")) << n << l.aus.substr(ab, 300);
  }
  for (const std::vector<std::string>& befehl : std::vector<std::vector<std::string>>{
           {"--probelauf", album}, {"--messen", album + "/02 b.flac"}, {"--messen", album + "/03 c.wav"}}) {
    const Lauf m = starte(befehl, grenze);
    EXPECT_FALSE(m.getoetet) << befehl[0] << " " << befehl[1] << " hängt";
    EXPECT_LT(m.sekunden, 10) << befehl[1];
  }
}

// An MP3 with 64 KiB zeroed in the middle decodes to less than its Info
// frame states: not a full success, and it never replaces the filed
// original; an intact MP3 beside it converts as always.
TEST(Wiederaufnahme, BeschaedigteMp3ErsetztNichts) {
  TESTHILFE_BRAUCHT_WERKZEUGE("ffmpeg");
  TempOrdner t;
  const std::string sammlung = ordner(t / "Musik/Sammlung");
  const std::string album = ordner(sammlung + "/Kuenstlerin/Platte");
  musik(t / "ton.wav", 440.0, 12.0);
  for (const char* n : {"heil.mp3", "kaputt.mp3"})
    ASSERT_EQ(testhilfe::fuehreAus("ffmpeg -loglevel error -i " + testhilfe::zitiere(t / "ton.wav") +
                                   " -c:a libmp3lame -b:a 128k " + testhilfe::zitiere(album + "/" + n)),
              0);
  std::string bytes = liesText(album + "/kaputt.mp3");
  ASSERT_GT(bytes.size(), 2u * 65536);
  std::fill_n(bytes.begin() + static_cast<long>(bytes.size() / 2 - 32768), 65536, '\0');
  schreibeText(album + "/kaputt.mp3", bytes);

  const Lauf l = starte({"--umwandeln", album, "--ersetzen", sammlung});
  EXPECT_EQ(l.code, 1) << l.fehler;
  EXPECT_EQ(liesText(album + "/kaputt.mp3"), bytes);
  EXPECT_FALSE(gibtEs(album + "/kaputt (432 Hz).flac"));
  EXPECT_FALSE(gibtEs(album + "/kaputt.flac"));
  const size_t ab = l.aus.find("kaputt.mp3\n");
  ASSERT_NE(ab, std::string::npos) << l.aus;
  const std::string eintrag = l.aus.substr(ab, l.aus.find("\n\n", ab) - ab);
  EXPECT_TRUE(enthaelt(eintrag, "Die Quelle endet früher")) << eintrag;
  EXPECT_FALSE(enthaelt(eintrag, "✔")) << eintrag;
  // The intact one took its original's place.
  EXPECT_TRUE(Metadaten::herkunft(album + "/heil.flac").has_value()) << ::testing::PrintToString(inhalt(album));
}

// A filing that fails (a name in the library taken by a file) ends with
// code 1; the report and the lines stay as they are.
TEST(Wiederaufnahme, GescheitertesEinpflegenIstFehler) {
  TempOrdner t;
  const std::string quelle = ordner(t / "Quelle");
  const std::string sammlung = ordner(t / "Musik/Sammlung");
  musik(quelle + "/01 a.flac", 440.0, 1.5, tags("Erstes", "1"));
  schreibeText(sammlung + "/Kuenstlerin", "eine Datei, wo der Ordner hingehört");
  const Lauf l = starte({"--umwandeln", quelle, "--einpflegen", sammlung});
  EXPECT_EQ(l.code, 1) << l.fehler;
  EXPECT_TRUE(enthaelt(l.fehler, "  eingepflegt: 0, uebersprungen: 1\n")) << l.fehler;
  EXPECT_TRUE(gibtEs(quelle + "/01 a (432 Hz).flac"));
}

// A library that is the inbox, lies inside it or holds it is refused before
// anything changes.
TEST(Wiederaufnahme, SammlungAlsEingangAbgelehnt) {
  TempOrdner t;
  const std::string eingang = ordner(t / "Eingang");
  const std::string erledigt = ordner(t / "Erledigt");
  musik(eingang + "/01 a.flac", 440.0, 1.5, tags("Erstes", "1"));
  const std::string innen = ordner(eingang + "/Sammlung");
  for (const auto& [sammlung, ein] : std::vector<std::pair<std::string, std::string>>{
           {eingang, eingang}, {innen, eingang}, {t.pfad(), eingang}}) {
    const std::vector<std::string> vorher = inhalt(t.pfad());
    const Lauf l = starte({"--umwandeln", ein, "--einpflegen", sammlung, "--eingang-leeren", erledigt});
    EXPECT_EQ(l.code, 2) << sammlung << l.fehler;
    EXPECT_TRUE(enthaelt(l.fehler, "✘ ")) << l.fehler;
    EXPECT_TRUE(l.aus.empty()) << l.aus;
    EXPECT_EQ(inhalt(t.pfad()), vorher) << sammlung;
  }
}

}  // namespace
