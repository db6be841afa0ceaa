// What cmake --install lays out for a desktop, in a fresh prefix: the
// launcher, the application icon in every size, the AppStream metadata and
// the manual page, each accepted by its own validator and naming the
// installed program; the install manifest that uninstalling goes by, and
// the README's uninstall itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>

#include "ConverterKern/ablage/Einpflegen.h"
#include "ConverterKern/ablage/Meldung.h"
#include "ConverterKern/audio/Tondatei.h"
#include "ConverterKern/auftrag/Durchreise.h"
#include "ConverterKern/ablage/Ersetzen.h"
#include "ConverterKern/ablage/Ordnernamen.h"
#include "QuenlarConverter/kommandozeile/App.h"
#include "QuenlarConverter/testhilfe/CliTestHilfe.h"
#include "QuenlarVersion.h"
#include "TovraneCore/Paket.h"
#include "TovraneCore/Pfadteile.h"

using namespace clitest;

namespace {

const std::string id = QUENLAR_ANWENDUNG;

// The keys of the [Desktop Entry] group.
std::map<std::string, std::string> eintrag(const std::string& text) {
  std::map<std::string, std::string> m;
  std::istringstream zeilen(text);
  std::string zeile;
  bool gruppe = false;
  while (std::getline(zeilen, zeile)) {
    if (!zeile.empty() && zeile[0] == '[') gruppe = zeile == "[Desktop Entry]";
    const size_t gleich = zeile.find('=');
    if (gruppe && gleich != std::string::npos) m[zeile.substr(0, gleich)] = zeile.substr(gleich + 1);
  }
  return m;
}

// The build folder's install manifest as it stands: its text and when it
// was written, nothing when there is none.
std::optional<std::pair<std::string, fs::file_time_type>> bauManifest() {
  const std::string pfad = installtest::manifest(bauordner());
  std::error_code ec;
  const auto zeit = fs::last_write_time(pfad, ec);
  if (ec) return std::nullopt;
  return std::pair{testhilfe::liesText(pfad), zeit};
}

// The lines of a manifest.
std::vector<std::string> zeilen(const std::string& pfad) {
  std::vector<std::string> z;
  std::istringstream text(testhilfe::liesText(pfad));
  for (std::string zeile; std::getline(text, zeile);) z.push_back(zeile);
  return z;
}

// Everything below a folder, files and folders.
std::set<std::string> alles(const std::string& ordner) {
  std::set<std::string> da;
  for (const auto& e : fs::recursive_directory_iterator(ordner)) da.insert(e.path().string());
  return da;
}

class Installation : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ordner_ = new TempOrdner("quenlar-installation");
    bauVorher_ = new std::optional<std::pair<std::string, fs::file_time_type>>(bauManifest());
    std::string protokoll;
    ok_ = installiere(praefix(), &protokoll, eigenerBau());
    protokoll_ = new std::string(protokoll);
  }
  static void TearDownTestSuite() {
    delete ordner_;
    delete protokoll_;
    delete bauVorher_;
  }
  void SetUp() override {
    ASSERT_TRUE(ok_) << *protokoll_;
    installiert_.programm = praefix() + "/bin/quenlar-converter";
  }

  static std::string praefix() { return *ordner_ / "praefix"; }
  static std::string share() { return praefix() + "/share"; }
  static std::string eigenerBau() { return *ordner_ / "bau"; }

  static inline TempOrdner* ordner_ = nullptr;
  static inline std::string* protokoll_ = nullptr;
  static inline std::optional<std::pair<std::string, fs::file_time_type>>* bauVorher_ = nullptr;
  static inline bool ok_ = false;
  Optionen installiert_;  // runs the installed program
};

TEST_F(Installation, StarterNenntDasInstallierteProgramm) {
  const std::string pfad = share() + "/applications/" + id + ".desktop";
  ASSERT_TRUE(fs::is_regular_file(pfad));
  const auto e = eintrag(testhilfe::liesText(pfad));
  EXPECT_EQ(e.at("Type"), "Application");
  EXPECT_EQ(e.at("Exec"), praefix() + "/bin/quenlar-converter");
  EXPECT_EQ(e.at("Icon"), id);
  EXPECT_EQ(e.at("StartupWMClass"), QUENLAR_FENSTERKLASSE);
  EXPECT_EQ(e.at("Categories"), "AudioVideo;Audio;");
  for (const char* k : {"Name", "Name[de]", "Comment", "Comment[de]", "Keywords", "Keywords[de]"})
    EXPECT_FALSE(e.count(k) ? e.at(k).empty() : true) << k;
  EXPECT_NE(e.at("Comment"), e.at("Comment[de]"));

  TESTHILFE_BRAUCHT_WERKZEUGE("desktop-file-validate");
  std::string aus;
  EXPECT_EQ(testhilfe::fuehreAus("desktop-file-validate " + testhilfe::zitiere(pfad), &aus), 0) << aus;
  EXPECT_EQ(aus, "");  // not even a hint
}

TEST_F(Installation, SymbolInJederGroesse) {
  const std::string hicolor = share() + "/icons/hicolor";
  const std::string svg = testhilfe::liesText(hicolor + "/scalable/apps/" + id + ".svg");
  ASSERT_NE(svg.find("<svg"), std::string::npos);
  // Square: the ring of the brand mark, not the whole wide mark.
  EXPECT_NE(svg.find("width=\"100\" height=\"100\" viewBox=\"0 0 100 100\""), std::string::npos) << svg.substr(0, 200);
  for (uint32_t n : {16u, 32u, 48u, 64u, 128u, 256u, 512u}) {
    const std::string png = hicolor + "/" + std::to_string(n) + "x" + std::to_string(n) + "/apps/" + id + ".png";
    EXPECT_EQ(pngGroesse(png), std::make_pair(n, n)) << png;
  }
}

TEST_F(Installation, MetadatenGueltigUndPassendZumStarter) {
  const std::string pfad = share() + "/metainfo/" + id + ".metainfo.xml";
  const std::string xml = testhilfe::liesText(pfad);
  for (const std::string& teil :
       {"<id>" + id + "</id>", "<launchable type=\"desktop-id\">" + id + ".desktop</launchable>",
        std::string("<release version=\"") + QUENLAR_VERSION + "\"", std::string("<content_rating"),
        std::string("<project_license>"), std::string("<summary xml:lang=\"de\">")})
    EXPECT_NE(xml.find(teil), std::string::npos) << teil;

  TESTHILFE_BRAUCHT_WERKZEUGE("appstreamcli");
  std::string aus;
  EXPECT_EQ(testhilfe::fuehreAus("appstreamcli validate --no-net --pedantic " + testhilfe::zitiere(pfad), &aus), 0)
      << aus;
  EXPECT_EQ(aus.find("I:"), std::string::npos) << aus;  // no pedantic hint either
}

// The installed manual page as man renders it, wide enough that no entry
// is broken, and neither justified nor hyphenated. Empty when that worked,
// else man's output.
std::string handbuch(const std::string& pfad, std::string* text) {
  return testhilfe::fuehreAus("MANWIDTH=200 man --nj --nh -l " + testhilfe::zitiere(pfad) + " 2>&1", text) == 0 ? ""
                                                                                                          : *text;
}

// The section of the rendered page from its heading to the next one.
std::string abschnitt(const std::string& text, const std::string& titel) {
  const size_t von = text.find("\n" + titel + "\n");
  if (von == std::string::npos) return {};
  static const std::regex naechster("\n[A-Z][A-Z ]+\n");
  std::smatch m;
  const std::string rest = text.substr(von + titel.size() + 1);
  return std::regex_search(rest, m, naechster) ? rest.substr(0, m.position(0) + 1) : rest;
}

// The entries of the page: option -> what stands after it on its tag line
// (tools at the left margin of a section, sub-options indented below
// --umwandeln).
std::map<std::string, std::string> eintraege(const std::string& text) {
  std::map<std::string, std::string> e;
  static const std::regex zeile(R"(\n(?: {7}| {14})(--[a-z][a-z-]*[a-z])(?:, -h)?( [^\n]*)?\n)");
  for (std::sregex_iterator it(text.begin(), text.end(), zeile), ende; it != ende; ++it)
    e[(*it)[1]] = (*it)[2].matched ? std::string((*it)[2]).substr(1) : "";
  return e;
}

// The form of a tool's positions: R required, O optional, * any number
// more; "<ordner> [hz] [name]" and "folder [hz] [name]" are both "ROO".
std::string form(const std::string& positionen) {
  std::string f;
  std::istringstream woerter(positionen);
  for (std::string w; woerter >> w;) f += w == "[...]" ? '*' : w[0] == '[' ? 'O' : 'R';
  return f;
}

std::set<std::string> optionenIn(const std::string& text) {
  std::set<std::string> o;
  static const std::regex wort("--[a-z][a-z-]*[a-z]");
  for (std::sregex_iterator it(text.begin(), text.end(), wort), ende; it != ende; ++it) o.insert(it->str());
  return o;
}

// The manual page names exactly the options the program takes, each tool
// with the positions the dispatch takes; every option of the help text has
// its entry; it renders without a warning and names the installed files.
TEST_F(Installation, HandbuchseiteNenntWasDasProgrammNimmt) {
  const std::string pfad = share() + "/man/man1/quenlar-converter.1";
  ASSERT_TRUE(fs::is_regular_file(pfad));
  TESTHILFE_BRAUCHT_WERKZEUGE("man");
  std::string text;
  ASSERT_EQ(handbuch(pfad, &text), "");

  std::set<std::string> programm{"--hilfe"};
  for (const auto& w : Aufruf::werkzeuge()) programm.insert(std::string(w.wort));
  for (auto u : Aufruf::unteroptionen()) programm.insert(std::string(u));
  const auto e = eintraege(text);
  std::set<std::string> mitEintrag;
  for (const auto& [o, _] : e) mitEintrag.insert(o);
  EXPECT_EQ(mitEintrag, programm);
  EXPECT_EQ(optionenIn(text), programm);  // no option the program does not take, anywhere
  EXPECT_TRUE(enthaelt(text, "\n       --hilfe, -h\n")) << text;
  for (const std::string& o : optionenIn(hilfetext())) EXPECT_TRUE(e.count(o)) << o << " is in the help text only";

  for (const auto& w : Aufruf::werkzeuge()) {
    const std::string wort(w.wort);
    if (!e.count(wort)) continue;
    EXPECT_EQ(form(e.at(wort)), form(w.aufruf())) << wort << " " << e.at(wort) << " / " << w.aufruf();
  }
  for (auto u : Aufruf::unteroptionen())
    if (e.count(std::string(u))) {
      EXPECT_EQ(form(e.at(std::string(u))), "R") << u;  // each takes one value
    }

  // Files: the installed program and its resources, and the settings.
  EXPECT_TRUE(enthaelt(text, praefix() + "/bin/quenlar-converter")) << text;
  EXPECT_TRUE(enthaelt(text, praefix() + "/share/quenlar-converter/"));
  EXPECT_TRUE(enthaelt(text, "quenlar-converter/einstellungen.ini"));
  EXPECT_TRUE(enthaelt(text, QUENLAR_VERSION));
  // And groff finds nothing to warn about.
  std::string warnungen;
  EXPECT_EQ(testhilfe::fuehreAus("man --warnings -l " + testhilfe::zitiere(pfad) + " 2>&1 >/dev/null", &warnungen), 0);
  EXPECT_EQ(warnungen, "");
}

// Text as one line: every run of white space one blank, none at the ends.
std::string eineZeile(const std::string& text) {
  std::string z;
  for (char c : text) {
    if (std::isspace(static_cast<unsigned char>(c))) {
      if (!z.empty() && z.back() != ' ') z += ' ';
    } else {
      z += c;
    }
  }
  if (!z.empty() && z.back() == ' ') z.pop_back();
  return z;
}

// The text of an option's entry (its tag line at a margin of 7 or 14
// blanks, the text below it up to the next empty line), as one line.
std::string eintrag(const std::string& text, const std::string& option) {
  for (const char* rand : {"\n       ", "\n              "}) {
    const std::string anfang = rand + option;
    for (size_t von = text.find(anfang); von != std::string::npos; von = text.find(anfang, von + 1)) {
      const char danach = text[von + anfang.size()];
      if (danach != ' ' && danach != '\n' && danach != ',') continue;
      const size_t zeile = text.find('\n', von + 1);
      const size_t ende = text.find("\n\n", zeile);
      return eineZeile(text.substr(zeile, ende == std::string::npos ? std::string::npos : ende - zeile));
    }
  }
  return {};
}

// The entries of the exit statuses: code -> its text as one line.
std::map<int, std::string> endcodes(const std::string& text) {
  std::map<int, std::string> e;
  const std::string teil = abschnitt(text, "EXIT STATUS");
  static const std::regex code(R"(\n {7}([0-9]+) +([^\n]*(?:\n {14}[^\n]*)*))");
  for (std::sregex_iterator it(teil.begin(), teil.end(), code), ende; it != ende; ++it)
    e[std::stoi((*it)[1])] = eineZeile((*it)[2]);
  return e;
}

// Every exit status the page lists, and none more, is what the installed
// program ends with in each case the page's entry names for it.
TEST_F(Installation, HandbuchseiteNenntDieEndcodesDesProgramms) {
  TESTHILFE_BRAUCHT_WERKZEUGE("man");
  std::string text;
  ASSERT_EQ(handbuch(share() + "/man/man1/quenlar-converter.1", &text), "");
  const std::map<int, std::string> genannt = endcodes(text);

  TempOrdner t("quenlar-endcodes");
  ::chmod(t.pfad().c_str(), 0755);  // for the runs as "nobody"
  const std::string quelle = ordner(t / "Quelle");
  musik(quelle + "/a.flac", 440.0, 10.0);
  musik(quelle + "/b.flac", 440.0, 10.0);
  // A file nobody may read beside one to convert.
  const std::string teils = ordner(t / "Teils");
  musik(teils + "/a.flac", 440.0, 1.0);
  musik(teils + "/b.flac", 440.0, 1.0);
  ::chmod((teils + "/b.flac").c_str(), 0);
  ::chmod(teils.c_str(), 0777);
  const std::string zu = ordner(t / "Zu");
  ::chmod(zu.c_str(), 0);
  const std::string umgewandelt = ordner(t / "Umgewandelt");
  musik(umgewandelt + "/a (432 Hz).flac", 432.0, 1.0);
  const std::string leer = ordner(t / "Leer");
  const std::string eingang = ordner(t / "Eingang");
  ordner(eingang + "/Sammlung");
  stille(t / "stille.flac", 2.0);
  testhilfe::schreibeText(t / "datei", "keine Tondatei");

  Optionen niemand = installiert_;
  niemand.alsNiemand = true;
  Optionen vollerDatentraeger = installiert_;
  vollerDatentraeger.ausNach = "/dev/full";
  Optionen ohneAnzeige = installiert_;
  ohneAnzeige.umgebung = {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}};
  struct Fall {
    int code;
    std::vector<std::string> argumente;
    std::string beschrieben;  // what the entry of the code says of the case
    const Optionen* als = nullptr;
    int signal = 0;  // sent once the run measures
  } faelle[] = {
      {0, {"--hilfe"}, "after the help text"},
      {0, {"--probelauf", teils}, "after a dry run, whatever its files' outcomes", &niemand},
      {1, {"--umwandeln", teils}, "with --umwandeln, a file could not be converted", &niemand},
      {1, {"--abbild-store", t / "datei/Bilder"}, "a picture could not be written"},
      {1, {"--ausschnitt", t / "fehlt-kopf.flac", t / "fehlt-mitte.flac"}, "an error was reported as JSON"},
      {1, {"--abgeschnitten", quelle}, "a tool's output could not be written to standard output", &vollerDatentraeger},
      {2, {"--gibtsnicht"}, "an unknown option"},
      {2, {"--umwandeln"}, "a tool without its required arguments"},
      {2, {"--umwandeln", t / "fehlt"}, "a folder that does not exist"},
      {2, {"--probelauf", zu}, "a folder that does not exist or cannot be read", &niemand},
      {2, {"--umwandeln", quelle, "471"}, "a value out of range"},
      {2, {"--umwandeln", eingang, "--einpflegen", eingang + "/Sammlung", "--eingang-leeren", t / "Erledigt"},
       "a library that is the inbox or lies inside it"},
      {2, {"--messen", t / "fehlt.flac"}, "--messen on a file that does not exist"},
      {2, {"--messen", quelle}, "--messen on a file that does not exist, a folder"},
      {2, {"--messen", t / "datei"}, "a file it cannot read as audio"},
      {2, {"--messen", t / "stille.flac"}, "audio in which no way finds a tone (silence)"},
      {2, {"--umschau", umgewandelt}, "--umschau without a file that does not look converted already"},
      {2, {"--speicherprobe", leer}, "--speicherprobe without files"},
      {2, {"--speicherprobe", teils, "1"}, "or with fewer than two converted"},
      {2, {}, "a window start without a graphical display", &ohneAnzeige},
      {129, {"--umwandeln", quelle}, "--umwandeln was stopped by a closed terminal (SIGHUP)", nullptr, SIGHUP},
      {130, {"--umwandeln", quelle}, "--umwandeln was stopped with Ctrl-C (SIGINT)", nullptr, SIGINT},
      {143, {"--umwandeln", quelle}, "--umwandeln was stopped with SIGTERM", nullptr, SIGTERM},
  };
  std::set<int> geprueft;
  for (const Fall& f : faelle) {
    SCOPED_TRACE(std::to_string(f.code) + " " + ::testing::PrintToString(f.argumente));
    geprueft.insert(f.code);
    ASSERT_TRUE(genannt.count(f.code)) << abschnitt(text, "EXIT STATUS");
    EXPECT_TRUE(enthaelt(genannt.at(f.code), f.beschrieben)) << genannt.at(f.code);
    Hintergrund lauf(f.argumente, f.als ? *f.als : installiert_);
    if (f.signal) {
      ASSERT_TRUE(lauf.wartetAuf("  Messen 1/2")) << lauf.fehlerBisher();
      lauf.signal(f.signal);
    }
    const Lauf l = lauf.ende();
    EXPECT_EQ(l.code, f.code) << l.fehler << l.aus;
  }
  ::chmod(zu.c_str(), 0755);
  std::set<int> alle;
  for (const auto& [code, _] : genannt) alle.insert(code);
  EXPECT_EQ(alle, geprueft) << abschnitt(text, "EXIT STATUS");
}

// What the page's entries say a run and a tool do, they do: the names of the
// results with and without a name, the default pattern, a hand-given source
// pitch that never outweighs a confident measurement, the inventory that
// measures, and the memory check that takes a file again to reach its count.
TEST_F(Installation, HandbuchseiteSagtWasDieWerkzeugeTun) {
  TESTHILFE_BRAUCHT_WERKZEUGE("man");
  std::string text;
  ASSERT_EQ(handbuch(share() + "/man/man1/quenlar-converter.1", &text), "");
  TempOrdner t("quenlar-handbuch");

  // The names of the results, as the entry shows them.
  const std::string umwandeln = eintrag(text, "--umwandeln");
  for (const auto& [name, ergebnis] : std::vector<std::pair<std::string, std::string>>{
           {"", "Lied (432 Hz).flac"}, {"Kammerton", "Lied (Kammerton Hz).flac"}}) {
    SCOPED_TRACE(ergebnis);
    const std::string d = ordner(t / ("Album" + name));
    musik(d + "/Lied.flac", 436.0, 2.0);
    std::vector<std::string> argumente{"--umwandeln", d};
    if (!name.empty()) argumente.insert(argumente.end(), {"440", name});
    const Lauf l = starte(argumente, installiert_);
    ASSERT_EQ(l.code, 0) << l.fehler;
    EXPECT_EQ(inhalt(d), (std::vector<std::string>{ergebnis, "Lied.flac"}));
    EXPECT_TRUE(enthaelt(umwandeln, ergebnis)) << umwandeln;
  }
  EXPECT_TRUE(enthaelt(eintrag(text, "--muster"), "the default is " + Einpflegen::musterVorgabe + "."))
      << eintrag(text, "--muster");

  // A hand-given source pitch serves the uncertain measurement (one second
  // of sound); the confident one (two seconds) wins over it.
  const std::string gemischt = ordner(t / "Gemischt");
  musik(gemischt + "/sicher.flac", 436.0, 2.0);
  musik(gemischt + "/unsicher.flac", 436.0, 1.0);
  const Lauf probe = starte({"--probelauf", gemischt, "--quelle", "444"}, installiert_);
  ASSERT_EQ(probe.code, 0) << probe.fehler;
  EXPECT_TRUE(std::regex_search(probe.aus, std::regex("\nsicher\\.flac\n[^\n]*\n   → Umrechnen: 436\\.0 → 432\\.0 Hz\n")))
      << probe.aus;
  EXPECT_TRUE(std::regex_search(probe.aus, std::regex("unsicher\\.flac\n[^\n]*\n   → Umrechnen: Gemessen 436\\.0 Hz bei "
                                                      "[0-9]+ % Sicherheit – umgerechnet ab den angegebenen 444\\.0 Hz")))
      << probe.aus;
  const std::string quelle = eintrag(text, "--quelle");
  EXPECT_TRUE(enthaelt(quelle, "a file whose measurement is uncertain")) << quelle;
  EXPECT_TRUE(enthaelt(quelle, "a confident measurement always wins")) << quelle;

  // The inventory measures every file.
  const std::string sammlung = ordner(t / "Sammlung/Platte");
  for (int i = 1; i <= 4; ++i) musik(sammlung + "/" + std::to_string(i) + ".flac", 436.0 + i, 1.0);
  const Lauf umschau = starte({"--umschau", t / "Sammlung"}, installiert_);
  ASSERT_EQ(umschau.code, 0) << umschau.fehler;
  for (int i = 1; i <= 4; ++i)
    EXPECT_TRUE(std::regex_search(umschau.aus, std::regex("\n    " + std::to_string(i) + "\\.flac +4[0-9]{2}\\.[0-9]{2} Hz ")))
        << umschau.aus;
  EXPECT_TRUE(enthaelt(eintrag(text, "--umschau"), "measures every file")) << eintrag(text, "--umschau");

  // The memory check converts its count, a folder's one file again and again.
  const std::string eine = ordner(t / "Eine");
  musik(eine + "/a.flac", 436.0, 2.0);
  const Lauf speicher = starte({"--speicherprobe", eine, "3"}, installiert_);
  EXPECT_TRUE(enthaelt(speicher.aus, "Dateien umgerechnet:   3\n")) << speicher.aus;
  for (const char* nr : {"1", "2", "3"})
    EXPECT_TRUE(std::regex_search(speicher.aus, std::regex(std::string("\n +") + nr + "  a\\.flac "))) << speicher.aus;
  const std::string speicherprobe = eintrag(text, "--speicherprobe");
  EXPECT_TRUE(enthaelt(speicherprobe, "Converts n files (100 when absent)")) << speicherprobe;
  EXPECT_TRUE(enthaelt(speicherprobe, "taking the folder's files again")) << speicherprobe;
}

// What the page says of the program's files is what the program does: the
// command line writes no report folder, the backup folder is named after
// the target, the snippet tool works in a folder of its own, and --messen
// compares a centred excerpt.
TEST_F(Installation, HandbuchseiteNenntDieDateienDesProgramms) {
  TESTHILFE_BRAUCHT_WERKZEUGE("man");
  std::string text;
  ASSERT_EQ(handbuch(share() + "/man/man1/quenlar-converter.1", &text), "");
  const std::string umwandeln = abschnitt(text, "CONVERSION");
  const std::string dateien = abschnitt(text, "FILES");
  TempOrdner t("quenlar-handbuch");

  // No report file from the command line: nothing but the results beside
  // the folder, and the conversion's entry names no report folder.
  const std::string quelle = ordner(t / "Musik/Album");
  musik(quelle + "/a.flac", 440.0, 2.0);
  const Lauf l = starte({"--umwandeln", quelle}, installiert_);
  ASSERT_EQ(l.code, 0) << l.fehler;
  EXPECT_EQ(inhalt(t / "Musik"), (std::vector<std::string>{"Album", "Album/a (432 Hz).flac", "Album/a.flac"}));
  for (const std::string& n : Ordnernamen::berichte.beide()) {
    EXPECT_FALSE(enthaelt(umwandeln, n)) << umwandeln;
    EXPECT_TRUE(enthaelt(dateien, n + "/")) << dateien;
  }

  // The backup folder, in both languages.
  for (const char* sprache : {"de", "en"}) {
    const std::string name = Pfadteile::name(Ersetzen::sicherungswurzel(t / "Musik/Sammlung", "432", sprache));
    EXPECT_TRUE(enthaelt(dateien, name + "/")) << name << "\n" << dateien;
  }

  // The snippet tool's file, as the program names it: its file operations
  // logged by the kill-point library (which here ends nothing).
  const std::string tmp = ordner(t / "tmp"), protokoll = t / "protokoll";
  Optionen protokolliert = installiert_;
  protokolliert.umgebung = {
      {"TMPDIR", tmp}, {"LD_PRELOAD", QUENLAR_ABBRUCHPUNKT}, {"QUENLAR_ABBRUCH_PROTOKOLL", protokoll}};
  const Lauf a = starte({"--ausschnitt", quelle + "/a.flac", quelle + "/a.flac"}, protokolliert);
  EXPECT_EQ(a.code, 0) << a.aus;
  const std::regex schnipsel(tmp + R"(/quenlar-ausschnitt-[A-Za-z0-9]{6}/ausschnitt\.flac\n)");
  EXPECT_TRUE(std::regex_search(testhilfe::liesText(protokoll), schnipsel)) << testhilfe::liesText(protokoll);
  EXPECT_TRUE(enthaelt(dateien, "$TMPDIR/quenlar-ausschnitt-XXXXXX/ausschnitt.flac\n")) << dateien;
  EXPECT_TRUE(inhalt(tmp).empty()) << ::testing::PrintToString(inhalt(tmp));

  // --messen: the whole file, a centred excerpt and the streaming way.
  const std::string werkzeuge = abschnitt(text, "TOOLS");
  const std::string messen = werkzeuge.substr(werkzeuge.find("--messen"), werkzeuge.find("\n\n", werkzeuge.find("--messen")) - werkzeuge.find("--messen"));
  EXPECT_TRUE(enthaelt(messen, "centred excerpt")) << messen;
  EXPECT_FALSE(enthaelt(messen, "first")) << messen;
}

// Uninstalling removes what the install manifest lists: every file of the
// prefix (a file written past cmake's install commands would be left
// behind), and after them every folder the install made, the deepest first.
TEST_F(Installation, JedeDateiUndJederOrdnerImManifest) {
  const std::vector<std::string> liste = zeilen(installtest::manifest(eigenerBau()));
  EXPECT_EQ(std::set<std::string>(liste.begin(), liste.end()), alles(praefix()));
  EXPECT_EQ(std::set<std::string>(liste.begin(), liste.end()).size(), liste.size());  // each once
  EXPECT_TRUE(std::count(liste.begin(), liste.end(), share() + "/applications/" + id + ".desktop"));
  EXPECT_TRUE(std::count(liste.begin(), liste.end(), share() + "/man/man1/quenlar-converter.1"));
  // Removed in that order, each folder is empty when its turn comes.
  for (size_t i = 0; i < liste.size(); ++i)
    for (size_t j = i + 1; j < liste.size(); ++j)
      EXPECT_NE(liste[j].rfind(liste[i] + "/", 0), 0u) << liste[i] << " before " << liste[j];
}

// The tests' installs keep off the build folder's manifest, which is the
// user's: the one of the user's own last install, that the README's
// uninstall goes by.
TEST_F(Installation, ManifestDesBauordnersBleibtDasDesNutzers) {
  const auto jetzt = bauManifest();
  ASSERT_EQ(jetzt.has_value(), bauVorher_->has_value());
  if (jetzt) {
    EXPECT_EQ(jetzt->first, (*bauVorher_)->first);
    EXPECT_EQ(jetzt->second, (*bauVorher_)->second);
  }
  EXPECT_FALSE(enthaelt(jetzt ? jetzt->first : "", praefix()));
}

std::string quelltext(const std::string& datei) {
  return testhilfe::liesText(std::string(QUENLAR_TEST_DIR) + "/../../" + datei);
}

// The line of a text that holds `teil`.
std::string zeileMit(const std::string& text, const std::string& teil) {
  const size_t i = text.find(teil);
  if (i == std::string::npos) return {};
  const size_t von = text.rfind('\n', i) + 1;
  return text.substr(von, text.find('\n', i) - von);
}

// What the README says of the program, its build and its install is true.
TEST_F(Installation, ReadmeSagtWasIst) {
  const std::string readme = quelltext("README.md");

  // The help line names every option the help text leaves out.
  const std::string hilfe = zeileMit(readme, "quenlar-converter --hilfe ");
  ASSERT_FALSE(hilfe.empty());
  const std::set<std::string> inDerHilfe = optionenIn(hilfetext());
  for (const auto& w : Aufruf::werkzeuge()) {
    if (inDerHilfe.count(std::string(w.wort))) continue;
    EXPECT_TRUE(enthaelt(hilfe, std::string(w.wort))) << hilfe;
  }

  // make test: what the sanitizer run leaves out, as the Makefile has it.
  const std::string makefile = quelltext("Makefile");
  const std::string mitSanitizern = zeileMit(makefile, "QUENLAR_SANITIZED=1 ctest");
  ASSERT_FALSE(mitSanitizern.empty());
  const std::string makeTest = zeileMit(readme, "    make test ");
  EXPECT_EQ(enthaelt(makeTest, "end-to-end"), enthaelt(mitSanitizern, "-LE e2e")) << makeTest;
  // ... and the fuzz targets, when its test target runs them.
  EXPECT_EQ(enthaelt(makeTest, "fuzz targets"), enthaelt(makefile, "\tbash scripts/fuzz-run")) << makeTest;

  // The resource folders in the order the program searches them; the last,
  // in the program's own folder, has the program's own name, so only a copy
  // under another name can have it.
  const std::string programm = praefix() + "/bin/quenlar-converter";
  const std::vector<std::string> wurzeln = Ressourcenordner::kandidaten(programm);
  ASSERT_EQ(wurzeln.size(), 3u) << ::testing::PrintToString(wurzeln);
  EXPECT_EQ(wurzeln[0], share() + "/quenlar-converter");
  EXPECT_EQ(wurzeln[1], QUENLAR_INSTALL_DATADIR);
  EXPECT_EQ(wurzeln[2], programm);
  const size_t ressourcen = readme.find("The program looks for its resources");
  ASSERT_NE(ressourcen, std::string::npos);
  const std::string suche = eineZeile(readme.substr(ressourcen, readme.find("\n\n", ressourcen) - ressourcen));
  EXPECT_TRUE(enthaelt(suche, "in `../share/quenlar-converter/` seen from its own folder first")) << suche;
  EXPECT_TRUE(enthaelt(suche, "then in `share/quenlar-converter/` of the configured prefix")) << suche;
  EXPECT_TRUE(enthaelt(suche, "then in a folder `quenlar-converter/` in its own folder, which can be there only for a "
                              "copy of the program under another name"))
      << suche;

  // The hidden files a filing run leaves for other programs are named.
  EXPECT_TRUE(enthaelt(readme, "`" + Meldung::ordnername + "/<date>-<time>.txt`"));
  EXPECT_TRUE(enthaelt(readme, "`" + Durchreise::markenname + "`"));

  // The module folders of the installed layout: those without files are
  // named as empty, the others as holding pictures.
  const std::string zeile = zeileMit(readme, "| `share/quenlar-converter/` |");
  std::set<std::string> leer, genanntLeer;
  for (const auto& e : fs::directory_iterator(share() + "/quenlar-converter")) {
    if (!e.is_directory()) continue;
    const std::string modul = e.path().filename();
    EXPECT_TRUE(enthaelt(zeile, "`" + modul + "`")) << modul << ": " << zeile;
    if (fs::is_empty(e.path())) leer.insert(modul);
  }
  static const std::regex leere(R"(((?:`\w+`(?:, | and ))*`\w+`) empty)");
  std::smatch m;
  if (std::regex_search(zeile, m, leere)) {
    const std::string namen = m[1];
    static const std::regex name("`(\\w+)`");
    for (std::sregex_iterator it(namen.begin(), namen.end(), name), ende; it != ende; ++it) genanntLeer.insert((*it)[1]);
  }
  EXPECT_EQ(genanntLeer, leer) << zeile;

  // Install: the packages first, then a build of the program alone by an
  // option the build has.
  const std::string install = readme.substr(readme.find("\n## Install\n"));
  const size_t pakete = install.find("make deps"), cmake = install.find("cmake -S");
  EXPECT_LT(pakete, cmake) << install.substr(0, 400);
  const std::string konfiguration = zeileMit(install, "cmake -S");
  static const std::regex option("-D(QUENLAR_\\w+)=ON");
  ASSERT_TRUE(std::regex_search(konfiguration, m, option)) << konfiguration;
  const std::string cmakeLists = quelltext("CMakeLists.txt");
  EXPECT_TRUE(enthaelt(cmakeLists, "option(" + m[1].str() + " \"Build only the program")) << m[1];
}

// The bit depth of a result, as the README tells it: a 32-bit source, of
// integers or of floats, gives a 24-bit FLAC result.
TEST_F(Installation, ReadmeNenntDieBittiefeDerErgebnisse) {
  TESTHILFE_BRAUCHT_WERKZEUGE("sox");
  const std::string readme = eineZeile(quelltext("README.md"));
  EXPECT_TRUE(enthaelt(readme, "so a 32-bit or floating-point source gives a 24-bit result")) << readme.substr(0, 200);
  TempOrdner t("quenlar-bittiefe");
  const std::string d = ordner(t / "Quellen");
  for (const char* art : {"signed-integer", "floating-point"})
    ASSERT_EQ(testhilfe::fuehreAus("sox -n -r 44100 -c 2 -b 32 -e " + std::string(art) + " " +
                                   testhilfe::zitiere(d + "/" + art + ".wav") + " synth 3 pluck 436 vol 0.5"),
              0);
  const Lauf l = starte({"--umwandeln", d}, installiert_);
  ASSERT_EQ(l.code, 0) << l.fehler << l.aus;
  for (const char* art : {"signed-integer", "floating-point"}) {
    SCOPED_TRACE(art);
    EXPECT_EQ(Tondatei::kopf(d + "/" + art + ".wav").bitTiefe, 32);
    EXPECT_EQ(Tondatei::kopf(d + "/" + art + " (432 Hz).flac").bitTiefe, 24);
  }
}

// The README's uninstall, typed as it stands there, after an install into a
// fresh prefix leaves the prefix empty; in a prefix that held other
// programs' files and folders before, exactly those stay.
TEST(Deinstallation, WieImReadmeBeschrieben) {
  const std::string readme = quelltext("README.md");
  // The code block of the section that removes what the manifest lists.
  std::string befehle;
  {
    std::istringstream text(readme.substr(readme.find("To uninstall")));
    std::string zeile;
    while (std::getline(text, zeile) && zeile.rfind("    ", 0) != 0) {
    }
    for (; text && zeile.rfind("    ", 0) == 0; std::getline(text, zeile)) befehle += zeile.substr(4) + "\n";
  }
  ASSERT_TRUE(enthaelt(befehle, "build/install_manifest.txt")) << befehle;

  struct Fall {
    const char* name;
    std::vector<std::string> fremdeOrdner, fremdeDateien;
  } faelle[] = {
      {"frisches Praefix", {}, {}},
      {"mit fremden Programmen", {"bin", "share/man/man1", "share/applications"}, {"bin/anderes", "share/applications/anderes.desktop"}},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.name);
    TempOrdner t("quenlar-deinstallation");
    const std::string praefix = t / "praefix";
    fs::create_directories(praefix);
    for (const auto& o : f.fremdeOrdner) fs::create_directories(praefix + "/" + o);
    for (const auto& d : f.fremdeDateien) testhilfe::schreibeText(praefix + "/" + d, "fremd");
    const std::set<std::string> vorher = alles(praefix);
    std::string protokoll;
    ASSERT_TRUE(installiere(praefix, &protokoll, t / "bau")) << protokoll;
    ASSERT_NE(alles(praefix), vorher);

    std::string hier = befehle;
    for (size_t i; (i = hier.find("build/install_manifest.txt")) != std::string::npos;)
      hier.replace(i, 26, testhilfe::zitiere(installtest::manifest(t / "bau")));
    for (size_t i; (i = hier.find("<prefix>")) != std::string::npos;) hier.replace(i, 8, testhilfe::zitiere(praefix));
    std::string aus;
    EXPECT_EQ(testhilfe::fuehreAus(hier, &aus), 0) << hier << aus;
    EXPECT_EQ(aus, "");
    EXPECT_EQ(alles(praefix), vorher) << hier;
    for (const auto& d : f.fremdeDateien) EXPECT_EQ(testhilfe::liesText(praefix + "/" + d), "fremd");
  }
}

}  // namespace
