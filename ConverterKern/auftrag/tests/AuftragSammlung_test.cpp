#include <gtest/gtest.h>

#include <filesystem>

#include "ConverterKern/auftrag/Auftrag.h"
#include "ConverterKern/testhilfe/AuftragTestHilfe.h"

namespace {

using namespace Auftrag;
using auftragtest::leer;
using auftragtest::TempOrdner;
namespace fs = std::filesystem;

std::vector<std::string> pfade(const std::vector<Eintrag>& e, const std::string& wurzel) {
  std::vector<std::string> p;
  for (const Eintrag& x : e) p.push_back(x.pfad.substr(0, wurzel.size()) == wurzel ? x.pfad.substr(wurzel.size() + 1) : x.pfad);
  return p;
}

// A data source that counts listings, over the local one.
class ZaehlendeQuelle : public Datenquelle {
 public:
  mutable std::vector<std::string> gelistet;
  std::vector<Eintrag> ordnerInhalt(const std::string& o) const override {
    gelistet.push_back(o);
    return LokalerOrdner().ordnerInhalt(o);
  }
  std::vector<uint8_t> bereich(const std::string&, int64_t, int64_t) const override { return {}; }
  std::vector<uint8_t> ganz(const std::string&) const override { return {}; }
  void schreibe(const std::string&, const std::vector<uint8_t>&) const override {}
};

TEST(Sammlung, BegleiterUndVersteckteBleibenDraussenOrdnungNachPfad) {
  TempOrdner t;
  for (const char* n : {"a.flac", "cover.jpg", "Album.CUE", "Notes.TXT", ".b.flac", "README", "Lied.ogg", "x.m3u8",
                        "Scan.TIFF", "rip.accurip"})
    leer(t / n);
  fs::create_directory(t / "CD2");
  leer(t / "CD2/c.wav");
  const std::vector<Eintrag> e = sammle(t.pfad(), LokalerOrdner());
  EXPECT_EQ(pfade(e, t.pfad()), (std::vector<std::string>{"CD2/c.wav", "Lied.ogg", "a.flac"}));
  EXPECT_EQ(begleitendeEndungen().size(), 25u);
}

TEST(Sammlung, SchleifeUndDoppelteWegeUeberVerknuepfungen) {
  TempOrdner t;
  fs::create_directories(t / "M/A/Unter");
  leer(t / "M/A/x.flac");
  fs::create_directory_symlink(t / "M/A", t / "M/A/Unter/zurueck");  // loop
  fs::create_directory(t / "M/B");
  fs::create_symlink(t / "M/A/x.flac", t / "M/B/x.flac");  // the same file twice
  ZaehlendeQuelle q;
  const std::vector<Eintrag> e = sammle(t / "M", q);
  ASSERT_EQ(e.size(), 1u);
  // The walk takes sub-folders last-listed first: B is met before A.
  EXPECT_EQ(e[0].pfad, t / "M/B/x.flac");
  // M twice (the root check and the walk), A once, Unter once, B once.
  EXPECT_EQ(q.gelistet.size(), 5u);
}

TEST(Sammlung, ZweiWurzelnDieEinenOrdnerNennen) {
  // Two roots naming one folder (one through a link) must not give two items
  // for one file: both would write the same intermediate and result.
  TempOrdner t;
  fs::create_directory(t / "Echt");
  leer(t / "Echt/a.flac");
  leer(t / "Echt/b.flac");
  fs::create_directory_symlink(t / "Echt", t / "Link");
  const Sammlung s = sammleGenau({t / "Echt", t / "Link", t / "Echt/a.flac", t / "Link/b.flac"}, LokalerOrdner());
  EXPECT_EQ(pfade(s.eintraege, t.pfad()), (std::vector<std::string>{"Echt/a.flac", "Echt/b.flac"}));
  EXPECT_TRUE(s.unlesbar.empty());
  EXPECT_FALSE(s.wurzelUnlesbar);
}

TEST(Sammlung, SicherungWirdNichtBetreten) {
  // The music folder holds the library and, beside it, its backup; a scan
  // of the music folder leaves the backup (also when named through a link)
  // alone. Given as a root itself, it is scanned.
  TempOrdner t;
  for (const char* n : {"Sammlung/A/a.flac", "Originale vor 432/A/a.flac", "Originale vor 432/b.flac"}) {
    fs::create_directories(fs::path(t / n).parent_path());
    leer(t / n);
  }
  fs::create_directory_symlink(t / "Originale vor 432", t / "Verweis");
  ZaehlendeQuelle q;
  const Sammlung s = sammleGenau({t.pfad()}, q, {t / "Verweis"});
  EXPECT_EQ(pfade(s.eintraege, t.pfad()), (std::vector<std::string>{"Sammlung/A/a.flac"}));
  for (const std::string& o : q.gelistet) EXPECT_EQ(o.find("Originale"), std::string::npos) << o;
  EXPECT_EQ(sammleGenau({t / "Originale vor 432"}, q, {t / "Originale vor 432"}).eintraege.size(), 2u);
}

TEST(Sammlung, WurzelDateienUndFehlendeWurzeln) {
  TempOrdner t;
  fs::create_directory(t / "M");
  leer(t / "M/a.flac", "12345");
  leer(t / "cover.jpg");
  leer(t / "OHNE");
  const Sammlung s = sammleGenau({t / "fehlt", t / "M", t / "M/a.flac", t / "cover.jpg", t / "OHNE"}, LokalerOrdner());
  EXPECT_EQ(pfade(s.eintraege, t.pfad()), (std::vector<std::string>{"M/a.flac", "cover.jpg"}));
  EXPECT_EQ(s.unlesbar, (std::vector<std::string>{t / "fehlt"}));
  EXPECT_TRUE(s.wurzelUnlesbar);
  // The root file: its size, no date.
  const Sammlung nurDatei = sammleGenau({t / "M/a.flac"}, LokalerOrdner());
  ASSERT_EQ(nurDatei.eintraege.size(), 1u);
  EXPECT_EQ(nurDatei.eintraege[0].groesse, 5);
  EXPECT_FALSE(nurDatei.eintraege[0].geaendert);
  EXPECT_EQ(nurDatei.eintraege[0].name, "a.flac");
  EXPECT_EQ(sammle(std::vector<std::string>{t / "M"}, LokalerOrdner()).size(), 1u);
}

// A local source that cannot list the folders it is told.
class VerweigerndeQuelle : public ZaehlendeQuelle {
 public:
  std::vector<std::string> zu;
  std::vector<Eintrag> ordnerInhalt(const std::string& o) const override {
    for (const std::string& z : zu)
      if (o == z) throw std::system_error(EACCES, std::generic_category(), o);
    return ZaehlendeQuelle::ordnerInhalt(o);
  }
};

TEST(Sammlung, UnlesbareOrdner) {
  TempOrdner t;
  fs::create_directories(t / "M/zu");
  fs::create_directory(t / "Z");
  leer(t / "M/a.flac");
  leer(t / "M/zu/b.flac");
  VerweigerndeQuelle q;
  q.zu = {t / "M/zu", t / "Z"};

  const Sammlung s = sammleGenau({t / "M"}, q);
  EXPECT_EQ(pfade(s.eintraege, t.pfad()), (std::vector<std::string>{"M/a.flac"}));
  EXPECT_EQ(s.unlesbar, (std::vector<std::string>{t / "M/zu"}));
  EXPECT_FALSE(s.wurzelUnlesbar);  // only a sub-folder failed

  const Sammlung z = sammleGenau({t / "Z", t / "fehlt", t / "M"}, q);
  EXPECT_TRUE(z.wurzelUnlesbar);
  EXPECT_EQ(z.unlesbar, (std::vector<std::string>{t / "Z", t / "fehlt", t / "M/zu"}));
  EXPECT_EQ(z.eintraege.size(), 1u);  // the other roots are still scanned

  // The single-folder form skips the unreadable sub-folder silently, and
  // passes on the error of a root it cannot list.
  EXPECT_EQ(sammle(t / "M", q).size(), 1u);
  EXPECT_THROW(sammle(t / "Z", q), std::system_error);
}

TEST(Sammlung, EinzelnerOrdnerWirftFuerDatei) {
  TempOrdner t;
  leer(t / "a.flac");
  try {
    sammle(t / "a.flac", LokalerOrdner());
    FAIL();
  } catch (const LokalerOrdner::Fehler& f) {
    EXPECT_EQ(f.fall(), LokalerOrdner::Fehler::Fall::keinOrdner);
  }
  EXPECT_THROW(sammle(t / "fehlt", LokalerOrdner()), LokalerOrdner::Fehler);
}

TEST(Sammlung, Fehlerposten) {
  EXPECT_TRUE(fehlerposten({}).empty());
  const std::vector<Posten> p = fehlerposten({"/M/Eins", "/M/Zwei/"});
  ASSERT_EQ(p.size(), 2u);
  EXPECT_NE(p[0].id(), p[1].id());
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(p[i].absicht, Absicht::fehler);
    EXPECT_EQ(p[i].format, "");
    EXPECT_EQ(p[i].bemerkung, p[i].grundbemerkung);
    EXPECT_EQ(p[i].kanalzahl, 2);
    EXPECT_FALSE(p[i].gemessenHz || p[i].ergebnisPfad || p[i].album);
  }
  EXPECT_EQ(p[0].pfad, "/M/Eins");
  EXPECT_EQ(p[0].name, "Eins");
  EXPECT_EQ(p[1].name, "Zwei");
  EXPECT_NE(p[0].bemerkung->find("Eins"), std::string::npos);
  EXPECT_NE(p[1].bemerkung->find("Zwei"), std::string::npos);
}

}  // namespace
