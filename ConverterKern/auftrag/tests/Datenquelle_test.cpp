/*
 * Checks the local data source against real files in a temporary folder: the extension rule of an
 * entry, the order and attributes of a listing, byte ranges, whole reads and replacing writes.
 * Each test that touches the disk builds its own TempOrdner and fills it through leer, so no state
 * passes from one test to the next.
 */
#include "ConverterKern/auftrag/Datenquelle.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "ConverterKern/testhilfe/AuftragTestHilfe.h"
#include "Testhilfe/Testhilfe.h"

namespace {

using auftragtest::leer;
using auftragtest::TempOrdner;
namespace fs = std::filesystem;

std::vector<std::string> namenVon(const std::vector<Eintrag>& e) {
  std::vector<std::string> n;
  for (const Eintrag& x : e) n.push_back(x.name);
  return n;
}

// The extension is the lower-cased text after the last dot. A dot that only starts the name gives
// none (".flac"), nor does a dot at the very end ("Lied."). The last case needs lower-casing
// beyond ASCII.
TEST(Eintrag, Endung) {
  const struct {
    const char* name;
    const char* endung;
  } faelle[] = {{"Lied.FLAC", "flac"}, {"Archiv.tar.gz", "gz"}, {".flac", ""},   {"README", ""},
                {"Lied.", ""},         {"Mix.Ogg.Flac", "flac"}, {"a..wav", "wav"}, {"..", ""},
                {"Stück.ÄIF", "äif"}};
  for (const auto& f : faelle) EXPECT_EQ(Eintrag(f.name, "/x", false, {}, {}).endung(), f.endung) << f.name;
}

TEST(LokalerOrdner, ListetSichtbaresInBrowserOrdnung) {
  TempOrdner t;
  // Created out of order, so the sorted result below must come from the listing itself.
  for (const char* n : {"b.flac", "A.flac", "Track 10.flac", "Track 2.flac", ".DS_Store", ".a.teil.flac"})
    leer(t / n, "xyz");
  fs::create_directory(t / "Unter");
  fs::create_directory_symlink(t / "Unter", t / "Verweis");
  const std::vector<Eintrag> e = LokalerOrdner().ordnerInhalt(t.pfad());
  // Case does not separate the names (A before b), digit runs compare as numbers (2 before 10),
  // and folders stand among the files. The two dot names are absent.
  EXPECT_EQ(namenVon(e),
            (std::vector<std::string>{"A.flac", "b.flac", "Track 2.flac", "Track 10.flac", "Unter", "Verweis"}));
  EXPECT_EQ(e[0].pfad, t / "A.flac");
  EXPECT_FALSE(e[0].istOrdner);
  EXPECT_EQ(e[0].groesse, 3);
  EXPECT_TRUE(e[0].geaendert.has_value());
  // A link to a folder is a folder; its size is the link's own (the length
  // of the path it holds).
  EXPECT_TRUE(e[5].istOrdner);
  EXPECT_EQ(e[5].groesse, static_cast<int64_t>(std::string(t / "Unter").size()));
}

TEST(LokalerOrdner, Fehler) {
  TempOrdner t;
  leer(t / "datei.flac");
  const LokalerOrdner q;
  try {
    q.ordnerInhalt("/nirgends");
    FAIL();
  } catch (const LokalerOrdner::Fehler& f) {
    EXPECT_EQ(f.fall(), LokalerOrdner::Fehler::Fall::nichtLesbar);
    EXPECT_STREQ(f.what(), "Nicht lesbar: /nirgends");
  }
  try {
    q.ordnerInhalt(t / "datei.flac");
    FAIL();
  } catch (const LokalerOrdner::Fehler& f) {
    EXPECT_EQ(f.fall(), LokalerOrdner::Fehler::Fall::keinOrdner);
    EXPECT_EQ(std::string(f.what()), "Kein Ordner: " + (t / "datei.flac"));
  }
  fs::create_directory(t / "zu");
  fs::permissions(t / "zu", fs::perms::none);
  testhilfe::alsNiemand({t.pfad()}, [&] {  // root could read the folder
    EXPECT_THROW(q.ordnerInhalt(t / "zu"), std::system_error);
  });
}

TEST(LokalerOrdner, EintragOhneLesbareAttributeBleibt) {
  TempOrdner t;
  // A dangling link: the listing still returns it.
  fs::create_symlink(t / "weg.flac", t / "haengt.flac");
  const auto e = LokalerOrdner().ordnerInhalt(t.pfad());
  // Stops the test here on an empty list, as the next line reads e[0].
  ASSERT_EQ(e.size(), 1u);
  EXPECT_FALSE(e[0].istOrdner);
}

TEST(LokalerOrdner, Bereich) {
  TempOrdner t;
  leer(t / "d", "0123456789");
  const LokalerOrdner q;
  const struct {
    int64_t von, bis;
    // The end is exclusive: {2, 5} gives bytes 2, 3 and 4. Reading stops at the end of the file,
    // and a reversed range or one past the end is empty. For {-2, 3} the length 3 - (-2) = 5 is
    // kept and reading starts at 0.
    const char* erwartet;
  } faelle[] = {{2, 5, "234"}, {100, 40, ""}, {7, 100, "789"}, {0, 0, ""}, {-2, 3, "01234"}, {20, 30, ""}};
  for (const auto& f : faelle) {
    const std::vector<uint8_t> b = q.bereich(t / "d", f.von, f.bis);
    EXPECT_EQ(std::string(b.begin(), b.end()), f.erwartet) << f.von << ".." << f.bis;
  }
  // A range outside the file is no error, but a missing file is.
  EXPECT_THROW(q.bereich(t / "fehlt", 0, 4), LokalerOrdner::Fehler);
  const auto g = q.ganz(t / "d");
  EXPECT_EQ(std::string(g.begin(), g.end()), "0123456789");
  EXPECT_THROW(q.ganz(t / "fehlt"), LokalerOrdner::Fehler);
}

TEST(LokalerOrdner, SchreibeErsetztUeberZwischendatei) {
  TempOrdner t;
  leer(t / "a.flac", "alt");
  LokalerOrdner().schreibe(t / "a.flac", {'n', 'e', 'u'});
  const auto g = LokalerOrdner().ganz(t / "a.flac");
  EXPECT_EQ(std::string(g.begin(), g.end()), "neu");
  // The hidden partial file must be gone after a successful write.
  EXPECT_FALSE(auftragtest::da(t / ".a.flac.teil"));
  EXPECT_THROW(LokalerOrdner().schreibe(t / "fehlt/a.flac", {'x'}), std::system_error);
}

}  // namespace
