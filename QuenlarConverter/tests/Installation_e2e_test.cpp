// What cmake --install lays out for a desktop, in a fresh prefix: the
// launcher, the application icon in every size, the AppStream metadata and
// the manual page, each accepted by its own validator and naming the
// installed program; the install manifest that uninstalling goes by, and
// the README's uninstall itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>

#include "ConverterKern/ablage/Ersetzen.h"
#include "ConverterKern/ablage/Ordnernamen.h"
#include "QuenlarConverter/kommandozeile/App.h"
#include "QuenlarConverter/testhilfe/CliTestHilfe.h"
#include "QuenlarVersion.h"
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

// Every exit status the page lists, and none more, is what the installed
// program ends with in a case of its description.
TEST_F(Installation, HandbuchseiteNenntDieEndcodesDesProgramms) {
  TESTHILFE_BRAUCHT_WERKZEUGE("man");
  std::string text;
  ASSERT_EQ(handbuch(share() + "/man/man1/quenlar-converter.1", &text), "");
  std::set<int> genannt;
  const std::string codes = abschnitt(text, "EXIT STATUS");
  static const std::regex zeile(R"(\n {7}([0-9]+) )");
  for (std::sregex_iterator it(codes.begin(), codes.end(), zeile), ende; it != ende; ++it)
    genannt.insert(std::stoi((*it)[1]));

  TempOrdner t("quenlar-endcodes");
  const std::string quelle = ordner(t / "Quelle");
  musik(quelle + "/a.flac", 440.0, 10.0);
  musik(quelle + "/b.flac", 440.0, 10.0);
  struct Fall {
    int code;
    std::vector<std::string> argumente;
    int signal = 0;  // sent once the run measures
  } faelle[] = {
      {0, {"--hilfe"}},
      {1, {"--ausschnitt", t / "fehlt-kopf.flac", t / "fehlt-mitte.flac"}},  // an error as JSON
      {2, {"--gibtsnicht"}},
      {129, {"--umwandeln", quelle}, SIGHUP},
      {130, {"--umwandeln", quelle}, SIGINT},
      {143, {"--umwandeln", quelle}, SIGTERM},
  };
  std::set<int> geprueft;
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.code);
    geprueft.insert(f.code);
    Hintergrund lauf(f.argumente, installiert_);
    if (f.signal) {
      ASSERT_TRUE(lauf.wartetAuf("  Messen 1/2")) << lauf.fehlerBisher();
      lauf.signal(f.signal);
    }
    const Lauf l = lauf.ende();
    EXPECT_EQ(l.code, f.code) << l.fehler << l.aus;
  }
  EXPECT_EQ(genannt, geprueft) << codes;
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
