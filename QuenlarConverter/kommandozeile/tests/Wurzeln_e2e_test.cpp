// The roots of a conversion as users type them: relative, ".", "..", with a
// trailing "/" or through a link, they give the same files and names as the
// absolute path; settings that would scatter or lose files are refused with
// exit code 2 before anything changes; missing done and backup folders are
// created.
#include <gtest/gtest.h>

#include "Etiketten/Metadaten.h"
#include "QuenlarConverter/testhilfe/CliTestHilfe.h"

using namespace clitest;

namespace {

// A library <t>/Musik/Sammlung with one filed album and an inbox
// <t>/Eingang with one new album; a link <t>/Musik/Verweis to the library.
struct Bestand {
  TempOrdner t;
  std::string basis = fs::canonical(t.pfad()).string();
  std::string musik = ordner(basis + "/Musik");
  std::string sammlung = ordner(musik + "/Sammlung");
  std::string gefiltert = ordner(sammlung + "/Anna/Reise") + "/01 Morgen.flac";
  std::string eingang = ordner(basis + "/Eingang");
  std::string neu = ordner(eingang + "/Platte") + "/01 a.flac";
  Bestand() {
    clitest::musik(gefiltert, 440.0, 2.0);
    clitest::musik(neu, 440.0, 2.0, albumEtiketten("Erstes", "1"));
    fs::create_directory_symlink(sammlung, musik + "/Verweis");
  }
};

struct Schreibweise {
  std::string arbeitsordner;  // relative to the library
  std::string sammlung;       // the library as typed there
};
// Every spelling of the library <t>/Musik/Sammlung.
const Schreibweise schreibweisen[] = {
    {".", "."},
    {"Anna", ".."},
    {"..", "Sammlung"},
    {"..", "Sammlung/"},
    {"..", "Verweis"},
};

TEST(Wurzeln, ErsetzenInJederSchreibweise) {
  for (const Schreibweise& s : schreibweisen) {
    Bestand b;
    const Lauf l = starte({"--umwandeln", s.sammlung, "--ersetzen", s.sammlung},
                          {.arbeitsordner = b.sammlung + "/" + s.arbeitsordner});
    EXPECT_EQ(l.code, 0) << s.sammlung << "\n" << l.fehler;
    EXPECT_TRUE(enthaelt(l.fehler, "  ersetzt: 1, liegengeblieben: 0\n")) << s.sammlung << "\n" << l.fehler;
    EXPECT_TRUE(enthaelt(l.fehler, "  Originale gesichert in: " + b.basis + "/Originale vor 432\n")) << l.fehler;
    EXPECT_TRUE(Metadaten::herkunft(b.gefiltert).has_value()) << s.sammlung;
    EXPECT_TRUE(gibtEs(b.basis + "/Originale vor 432/Anna/Reise/01 Morgen.flac"))
        << s.sammlung << "\n" << ::testing::PrintToString(inhalt(b.basis));
    EXPECT_EQ(inhalt(b.sammlung), (std::vector<std::string>{"Anna", "Anna/Reise", "Anna/Reise/01 Morgen.flac"}))
        << s.sammlung;
    EXPECT_TRUE(enthaelt(l.aus, "Ordner:      " + b.sammlung + "\n")) << s.sammlung << "\n" << l.aus;
  }
}

TEST(Wurzeln, EinpflegenInJederSchreibweise) {
  for (const Schreibweise& s : schreibweisen) {
    Bestand b;
    // An unconverted file where the new one is filed goes into the backup
    // under its path in the library; a playlist goes beside the library.
    const std::string ziel = b.sammlung + "/Kuenstlerin/Platte (432 Hz)/01 Erstes.flac";
    fs::create_directories(fs::path(ziel).parent_path());
    fs::copy_file(b.neu, ziel);
    musik(ordner(b.eingang + "/Playlist Sommer") + "/1 x.flac", 432.0, 2.0);
    const std::string arbeitsordner = b.sammlung + "/" + s.arbeitsordner;
    const Lauf l = starte({"--umwandeln", fs::relative(b.eingang, arbeitsordner).string(), "--einpflegen", s.sammlung,
                           "--eingang-leeren", fs::relative(b.basis, arbeitsordner).string() + "/Erledigt/"},
                          {.arbeitsordner = arbeitsordner});
    EXPECT_EQ(l.code, 0) << s.sammlung << "\n" << l.fehler;
    EXPECT_TRUE(Metadaten::herkunft(ziel).has_value()) << s.sammlung << "\n" << ::testing::PrintToString(inhalt(b.basis));
    EXPECT_TRUE(gibtEs(b.basis + "/Originale vor 432/Kuenstlerin/Platte (432 Hz)/01 Erstes.flac")) << s.sammlung;
    EXPECT_TRUE(gibtEs(b.musik + "/Wiedergabelisten/Playlist Sommer/1 x.flac")) << s.sammlung;
    // Nothing of the program's own folders inside the library, and the
    // notice names the new file by its absolute path.
    for (const auto& eintrag : fs::directory_iterator(b.sammlung)) {
      const std::string n = eintrag.path().filename().string();
      EXPECT_TRUE(n == "Anna" || n == "Kuenstlerin" || n == ".quenlar-neu") << s.sammlung << ": " << n;
    }
    for (const auto& e : fs::directory_iterator(b.sammlung + "/.quenlar-neu"))
      EXPECT_TRUE(enthaelt(liesText(e.path().string()), ziel + "\n")) << s.sammlung << "\n" << liesText(e.path().string());
    EXPECT_TRUE(gibtEs(b.basis + "/Erledigt/Platte/01 a.flac")) << s.sammlung << "\n" << l.fehler;
    EXPECT_TRUE(enthaelt(l.aus, "Die umgerechneten Dateien liegen in 2 Ordnern:\n\n   " + b.sammlung +
                                    "/Kuenstlerin/Platte (432 Hz)\n   " + b.musik + "/Wiedergabelisten/Playlist Sommer\n"))
        << l.aus;
  }
}

// Refused before anything is read or changed: exit code 2, one "✘ " line.
TEST(Wurzeln, AblehnungenAendernNichts) {
  Bestand b;
  struct Fall {
    std::vector<std::string> argumente;
    std::string zeile;
  };
  const std::string& s = b.sammlung;
  const std::string& e = b.eingang;
  // A library inside the folder beside its parent that takes its originals
  // when no backup root is given.
  const std::string inSicherung = ordner(b.musik + "/Originale vor 432/Sammlung");
  const Fall faelle[] = {
      {{"--umwandeln", inSicherung, "--ersetzen", inSicherung},
       "✘ Die Sammlung (" + inSicherung + ") darf nicht in ihrer Sicherung (" + b.musik + "/Originale vor 432)"},
      {{"--umwandeln", s, "--ersetzen", s, "--sicherung", s + "/SICH"},
       "✘ Die Sicherung (" + s + "/SICH) darf nicht die Sammlung (" + s + ") sein"},
      {{"--umwandeln", s, "--ersetzen", s, "--sicherung", s},
       "✘ Die Sicherung (" + s + ") darf nicht die Sammlung (" + s + ") sein"},
      {{"--umwandeln", s, "--ersetzen", s, "--sicherung", b.musik}, "✘ Die Sammlung (" + s + ") darf nicht in ihrer Sicherung"},
      {{"--umwandeln", e, "--eingang-leeren", e + "/Erledigt"}, "✘ Der Erledigt-Ordner (" + e + "/Erledigt) darf nicht"},
      {{"--umwandeln", e, "--eingang-leeren", "."}, "✘ Der Erledigt-Ordner (" + e + ") darf nicht"},
      {{"--umwandeln", e, "--einpflegen", s, "--eingang-leeren", s + "/Erledigt"},
       "✘ Der Erledigt-Ordner (" + s + "/Erledigt) darf nicht die Sammlung (" + s + ") sein"},
      {{"--probelauf", e, "--einpflegen", s, "--eingang-leeren", s},
       "✘ Der Erledigt-Ordner (" + s + ") darf nicht die Sammlung (" + s + ") sein"},
      {{"--umwandeln", e, "--ersetzen", s, "--eingang-leeren", s + "/Erledigt"}, "darf nicht die Sammlung"},
      {{"--umwandeln", e, "--einpflegen", s, "--ersetzen", e}, "✘ --einpflegen (" + s + ") und --ersetzen (" + e + ")"},
      {{"--umwandeln", e, "--einpflegen", s, "--muster", "{foo}/{titel}.{endung}"},
       "✘ Das Ablagemuster „{foo}/{titel}.{endung}“ enthält den unbekannten Platzhalter „{foo}“."},
      {{"--umwandeln", e, "432", ""}, "✘ Der Zielname ist leer"},
      {{"--umwandeln", e, "432", " "}, "✘ Der Zielname ist leer"},
  };
  const std::vector<std::string> vorher = inhalt(b.basis);
  for (const Fall& f : faelle) {
    const Lauf l = starte(f.argumente, {.arbeitsordner = e});
    EXPECT_EQ(l.code, 2) << f.zeile << "\n" << l.fehler;
    EXPECT_TRUE(enthaelt(l.fehler, f.zeile)) << l.fehler;
    EXPECT_TRUE(l.aus.empty()) << l.aus;
  }
  EXPECT_EQ(inhalt(b.basis), vorher);
}

// A done folder and a backup root that do not exist yet are made, with
// their parents.
TEST(Wurzeln, NeueErledigtUndSicherungsOrdner) {
  Bestand b;
  const std::string erledigt = b.basis + "/neu/Erledigt";
  const Lauf l = starte({"--umwandeln", b.eingang, "--einpflegen", b.sammlung, "--eingang-leeren", erledigt});
  EXPECT_EQ(l.code, 0) << l.fehler;
  EXPECT_TRUE(gibtEs(erledigt + "/Platte/01 a.flac")) << l.fehler;

  const std::string sicherung = b.basis + "/neu/Sicherung";
  const Lauf l2 = starte({"--umwandeln", b.sammlung + "/Anna", "--ersetzen", b.sammlung, "--sicherung", sicherung});
  EXPECT_EQ(l2.code, 0) << l2.fehler;
  EXPECT_TRUE(gibtEs(sicherung + "/Anna/Reise/01 Morgen.flac")) << l2.fehler;
}

}  // namespace
