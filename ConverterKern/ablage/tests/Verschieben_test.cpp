// Moves on one volume and across volumes: nothing half written is ever
// visible, nothing is replaced, and every failure leaves the source intact.
#include "ConverterKern/ablage/Verschieben.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ConverterKern/testhilfe/AblageTestHilfe.h"

using namespace ablagetest;

namespace {

ino_t knoten(const std::string& p) {
  struct stat st {};
  ::lstat(p.c_str(), &st);
  return st.st_ino;
}

struct stat status(const std::string& p) {
  struct stat st {};
  ::lstat(p.c_str(), &st);
  return st;
}

// No partial name of this program in the folder.
bool ohneTeile(const std::string& ordner) {
  for (const std::string& n : namen(ordner))
    if (n.size() > 5 && n.compare(n.size() - 5, 5, ".teil") == 0) return false;
  return true;
}

std::string grosserInhalt(size_t bytes) {
  std::string s(bytes, '\0');
  for (size_t i = 0; i < bytes; ++i) s[i] = char((i * 131 + 7) % 251);
  return s;
}

}  // namespace

TEST(Verschieben, EinDatentraegerBenenntNurUm) {
  TempOrdner t;
  schreibe(t / "a/Lied.flac", "eins");
  legeOrdnerAn(t / "b");
  const ino_t vorher = knoten(t / "a/Lied.flac");
  EXPECT_FALSE(Verschieben::getrennteDatentraeger(t / "a/Lied.flac", t / "b/Lied.flac"));
  Verschieben::verschiebe(t / "a/Lied.flac", t / "b/Lied.flac");
  EXPECT_FALSE(da(t / "a/Lied.flac"));
  EXPECT_EQ(lies(t / "b/Lied.flac"), "eins");
  EXPECT_EQ(knoten(t / "b/Lied.flac"), vorher);  // a rename, not a copy
  EXPECT_TRUE(ohneTeile(t / "b"));
}

TEST(Verschieben, WeigertSichUndLaesstAllesWieEsWar) {
  TempOrdner t;
  schreibe(t / "a/x", "quelle");
  schreibe(t / "b/x", "ziel");
  struct Fall {
    const char* was;
    std::string nach;
    std::optional<bool> getrennt;
    int fehler;
  };
  const std::vector<Fall> faelle = {
      {"existing target, one volume", t / "b/x", std::nullopt, EEXIST},
      {"existing target, moved as across volumes", t / "b/x", true, EEXIST},
      {"missing target folder", t / "fehlt/x", std::nullopt, ENOENT},
      {"missing target folder, across", t / "fehlt/x", true, ENOENT},
  };
  for (const Fall& f : faelle) {
    SCOPED_TRACE(f.was);
    try {
      Verschieben::verschiebe(t / "a/x", f.nach, f.getrennt);
      ADD_FAILURE() << "no error";
    } catch (const Verschieben::Fehler& e) {
      EXPECT_EQ(e.nummer(), f.fehler);
      EXPECT_FALSE(e.zielAngelegt());
      EXPECT_NE(std::string(e.what()).find(t / "a/x"), std::string::npos) << e.what();
    }
    EXPECT_EQ(lies(t / "a/x"), "quelle");
    EXPECT_EQ(lies(t / "b/x"), "ziel");
    EXPECT_TRUE(ohneTeile(t / "b"));
    EXPECT_FALSE(da(t / "fehlt"));
  }
  // A missing source is an error of its own.
  EXPECT_THROW(Verschieben::verschiebe(t / "a/weg", t / "b/weg"), Verschieben::Fehler);
}

TEST(Verschieben, FehlertextIstDeutschUndNenntDieUrsache) {
  const Verschieben::Fehler f(Verschieben::Fehler::Schritt::kopieren, ENOSPC, "/E/a.flac", "/L/a.flac");
  const std::string text = f.what();
  EXPECT_NE(text.find("/E/a.flac"), std::string::npos);
  EXPECT_NE(text.find("/L/a.flac"), std::string::npos);
  EXPECT_NE(text.find(Verschieben::ursache(ENOSPC)), std::string::npos);
  EXPECT_NE(Verschieben::ursache(ENOSPC), Verschieben::ursache(EEXIST));
  // An unnamed number still gives a readable text.
  EXPECT_FALSE(Verschieben::ursache(EPROTO).empty());
}

TEST(Verschieben, TeilpfadUndDatentraegerVonOrdnernDieEsNochNichtGibt) {
  EXPECT_EQ(Verschieben::teilpfad("/Bibliothek/A/01 Lied.flac"), "/Bibliothek/A/.01 Lied.flac.teil");
  TempOrdner t;
  // The volume of a target whose folders do not exist yet is that of its
  // nearest existing ancestor.
  EXPECT_FALSE(Verschieben::getrennteDatentraeger(t / "x", t / "neu/tief/x"));
  // Up to the root itself, whichever file system holds the temporary folders.
  EXPECT_FALSE(Verschieben::getrennteDatentraeger("/gibt/es/nicht", "/auch/nicht"));
}

TEST(Verschieben, ErzwungeneKopieAufEinemDatentraeger) {
  TempOrdner t;
  schreibe(t / "a/x", "inhalt");
  ::chmod((t / "a/x").c_str(), 0640);
  legeOrdnerAn(t / "b");
  const ino_t vorher = knoten(t / "a/x");
  Verschieben::verschiebe(t / "a/x", t / "b/x", true);
  EXPECT_FALSE(da(t / "a/x"));
  EXPECT_EQ(lies(t / "b/x"), "inhalt");
  EXPECT_NE(knoten(t / "b/x"), vorher);
  EXPECT_EQ(status(t / "b/x").st_mode & 07777, 0640u);
  // getrennt false on one volume is the plain rename.
  Verschieben::verschiebe(t / "b/x", t / "a/x", false);
  EXPECT_EQ(lies(t / "a/x"), "inhalt");
}

TEST(Verschieben, OrdnerAnlegen) {
  TempOrdner t;
  Verschieben::ordnerAnlegen(t / "a/b/c");
  EXPECT_TRUE(istOrdner(t / "a/b/c"));
  Verschieben::ordnerAnlegen(t / "a/b/c");  // existing is fine
  schreibe(t / "datei", "x");
  EXPECT_THROW(Verschieben::ordnerAnlegen(t / "datei"), Verschieben::Fehler);
  EXPECT_THROW(Verschieben::ordnerAnlegen(t / "datei/unter"), Verschieben::Fehler);
  EXPECT_EQ(lies(t / "datei"), "x");
}

TEST(Verschieben, KopiereErsetztNie) {
  TempOrdner t;
  schreibe(t / "a.jpg", "bild");
  schreibe(t / "b.jpg", "anderes");
  EXPECT_THROW(Verschieben::kopiere(t / "a.jpg", t / "b.jpg"), Verschieben::Fehler);
  EXPECT_EQ(lies(t / "b.jpg"), "anderes");
  Verschieben::kopiere(t / "a.jpg", t / "c.jpg");
  EXPECT_EQ(lies(t / "c.jpg"), "bild");
  EXPECT_EQ(lies(t / "a.jpg"), "bild");
  EXPECT_TRUE(ohneTeile(t.pfad()));
  // A folder is no file to copy.
  legeOrdnerAn(t / "ordner.jpg");
  EXPECT_THROW(Verschieben::kopiere(t / "ordner.jpg", t / "d.jpg"), Verschieben::Fehler);
  EXPECT_FALSE(da(t / "d.jpg"));
  // Nor is a FIFO under a picture's name: refused at once, not waited on.
  ASSERT_EQ(::mkfifo((t / "rohr.jpg").c_str(), 0644), 0);
  EXPECT_THROW(Verschieben::kopiere(t / "rohr.jpg", t / "e.jpg"), Verschieben::Fehler);
  EXPECT_FALSE(da(t / "e.jpg"));
}

// --- across volumes ---------------------------------------------------------

TEST(VerschiebenGetrennt, DateiMitModusUndZeitenOhneReste) {
  TempOrdner t;
  Tmpfs zweit(t.pfad());
  ABLAGE_BRAUCHT(zweit.bereit());
  const std::string inhalt = grosserInhalt(300000);
  schreibe(t / "E/01 Lied.flac", inhalt);
  ::chmod((t / "E/01 Lied.flac").c_str(), 0604);
  const struct timespec zeiten[2] = {{1600000000, 123456789}, {1500000000, 987654321}};
  ::utimensat(AT_FDCWD, (t / "E/01 Lied.flac").c_str(), zeiten, 0);
  legeOrdnerAn(zweit / "A");
  // A stale partial file of an interrupted process is replaced.
  schreibe(zweit / "A/.01 Lied.flac.teil", "alt");

  EXPECT_TRUE(Verschieben::getrennteDatentraeger(t / "E/01 Lied.flac", zweit / "A/01 Lied.flac"));
  Verschieben::verschiebe(t / "E/01 Lied.flac", zweit / "A/01 Lied.flac");
  EXPECT_FALSE(da(t / "E/01 Lied.flac"));
  EXPECT_EQ(lies(zweit / "A/01 Lied.flac"), inhalt);
  const struct stat st = status(zweit / "A/01 Lied.flac");
  EXPECT_EQ(st.st_mode & 07777, 0604u);
  EXPECT_EQ(st.st_mtim.tv_sec, 1500000000);
  EXPECT_EQ(st.st_mtim.tv_nsec, 987654321);
  EXPECT_TRUE(ohneTeile(zweit / "A"));

  // Told that the volumes are one, the move still arrives: the refused
  // rename falls back to the copy.
  schreibe(t / "E/02 Lied.flac", "zwei");
  Verschieben::verschiebe(t / "E/02 Lied.flac", zweit / "A/02 Lied.flac", false);
  EXPECT_FALSE(da(t / "E/02 Lied.flac"));
  EXPECT_EQ(lies(zweit / "A/02 Lied.flac"), "zwei");
}

TEST(VerschiebenGetrennt, BelegtesZielUndVolleFestplatte) {
  TempOrdner t;
  Tmpfs klein(t.pfad(), "64k");
  ABLAGE_BRAUCHT(klein.bereit());
  const std::string gross = grosserInhalt(400000);
  schreibe(t / "E/gross.flac", gross);
  schreibe(t / "E/x.flac", "quelle");
  schreibe(klein / "x.flac", "ziel");

  try {
    Verschieben::verschiebe(t / "E/x.flac", klein / "x.flac");
    ADD_FAILURE() << "replaced an existing target";
  } catch (const Verschieben::Fehler& e) {
    EXPECT_EQ(e.nummer(), EEXIST);
  }
  EXPECT_EQ(lies(t / "E/x.flac"), "quelle");
  EXPECT_EQ(lies(klein / "x.flac"), "ziel");

  try {
    Verschieben::verschiebe(t / "E/gross.flac", klein / "gross.flac");
    ADD_FAILURE() << "no error on a full disk";
  } catch (const Verschieben::Fehler& e) {
    EXPECT_EQ(e.nummer(), ENOSPC);
    EXPECT_FALSE(e.zielAngelegt());
    EXPECT_NE(std::string(e.what()).find(Verschieben::ursache(ENOSPC)), std::string::npos);
  }
  EXPECT_EQ(lies(t / "E/gross.flac"), gross);
  EXPECT_FALSE(da(klein / "gross.flac"));
  EXPECT_TRUE(ohneTeile(klein.pfad()));
}

TEST(VerschiebenGetrennt, QuelleNichtEntfernbarLaesstBeides) {
  TempOrdner t;
  Tmpfs zweit(t.pfad());
  ABLAGE_BRAUCHT(zweit.bereit());
  schreibe(t / "E/x.flac", "inhalt");
  Bindung sicht(t / "E", t / "E-nur-lesen");
  ABLAGE_BRAUCHT(sicht.bereit() && sicht.nurLesen());
  try {
    Verschieben::verschiebe(t / "E-nur-lesen/x.flac", zweit / "x.flac");
    ADD_FAILURE() << "no error";
  } catch (const Verschieben::Fehler& e) {
    EXPECT_TRUE(e.zielAngelegt());
    EXPECT_EQ(e.nummer(), EROFS);
  }
  EXPECT_EQ(lies(zweit / "x.flac"), "inhalt");
  EXPECT_EQ(lies(t / "E/x.flac"), "inhalt");
}

TEST(VerschiebenGetrennt, BindungMitEinerGeraetenummer) {
  TempOrdner t;
  legeOrdnerAn(t / "echt/A");
  schreibe(t / "E/x.flac", "inhalt");
  Bindung sicht(t / "echt", t / "sicht");
  ABLAGE_BRAUCHT(sicht.bereit());
  // Same device number, so the volumes look alike; the rename still
  // refuses to cross the mount and the move falls back to the copy.
  EXPECT_FALSE(Verschieben::getrennteDatentraeger(t / "E/x.flac", t / "sicht/A/x.flac"));
  Verschieben::verschiebe(t / "E/x.flac", t / "sicht/A/x.flac");
  EXPECT_FALSE(da(t / "E/x.flac"));
  EXPECT_EQ(lies(t / "echt/A/x.flac"), "inhalt");
  EXPECT_TRUE(ohneTeile(t / "echt/A"));
}

TEST(VerschiebenGetrennt, OrdnerbaumUndVollerDatentraeger) {
  TempOrdner t;
  Tmpfs zweit(t.pfad());
  ABLAGE_BRAUCHT(zweit.bereit());
  schreibe(t / "E/Album/01.flac", "eins");
  schreibe(t / "E/Album/Scans/back.jpg", "hinten");
  ::chmod((t / "E/Album/Scans").c_str(), 0750);
  ::symlink("01.flac", (t / "E/Album/verweis").c_str());
  ::symlink("..", (t / "E/Album/Scans/schleife").c_str());  // a link loop is copied as a link
  Verschieben::verschiebe(t / "E/Album", zweit / "Album");
  EXPECT_FALSE(da(t / "E/Album"));
  EXPECT_EQ(lies(zweit / "Album/01.flac"), "eins");
  EXPECT_EQ(lies(zweit / "Album/Scans/back.jpg"), "hinten");
  EXPECT_EQ(status(zweit / "Album/Scans").st_mode & 07777, 0750u);
  EXPECT_EQ(fs::read_symlink(zweit / "Album/verweis"), "01.flac");
  EXPECT_EQ(fs::read_symlink(zweit / "Album/Scans/schleife"), "..");
  EXPECT_EQ(namen(zweit.pfad()), (std::vector<std::string>{"Album"}));

  // Back onto a disk that is too small: the partial tree goes, the source
  // stays complete.
  Tmpfs klein(t / "k", "64k");
  ABLAGE_BRAUCHT(klein.bereit());
  schreibe(zweit / "Album/gross.flac", grosserInhalt(300000));
  EXPECT_THROW(Verschieben::verschiebe(zweit / "Album", klein / "Album"), Verschieben::Fehler);
  EXPECT_TRUE(namen(klein.pfad()).empty()) << namen(klein.pfad()).size();
  EXPECT_EQ(lies(zweit / "Album/gross.flac"), grosserInhalt(300000));
  EXPECT_EQ(lies(zweit / "Album/Scans/back.jpg"), "hinten");
}

// What a rerun needs to complete a move cut short: the identity of two
// files' bytes, and the completion of a file's and a folder's move.
TEST(Verschieben, GleicherInhaltUndVollendeteKopien) {
  TempOrdner t;
  schreibe(t / "a", "gleich");
  schreibe(t / "b", "gleich");
  schreibe(t / "c", "anders");
  schreibe(t / "d", "gleich und mehr");
  fs::create_hard_link(t / "a", t / "a-verknuepft");
  EXPECT_TRUE(Verschieben::gleicherInhalt(t / "a", t / "b"));
  EXPECT_FALSE(Verschieben::gleicherInhalt(t / "a", t / "c"));
  EXPECT_FALSE(Verschieben::gleicherInhalt(t / "a", t / "d"));
  EXPECT_FALSE(Verschieben::gleicherInhalt(t / "a", t / "a-verknuepft"));  // one file, not a copy
  EXPECT_FALSE(Verschieben::gleicherInhalt(t / "a", t / "fehlt"));
  const std::string gross = grosserInhalt(3 << 20);
  schreibe(t / "g1", gross);
  schreibe(t / "g2", gross);
  EXPECT_TRUE(Verschieben::gleicherInhalt(t / "g1", t / "g2"));

  // A file: the source goes when the target is its copy, else nothing changes.
  EXPECT_FALSE(Verschieben::vollendeDateiKopie(t / "a", t / "c"));
  EXPECT_TRUE(da(t / "a"));
  EXPECT_TRUE(Verschieben::vollendeDateiKopie(t / "g1", t / "g2"));
  EXPECT_FALSE(da(t / "g1"));
  EXPECT_EQ(lies(t / "g2"), gross);

  // A folder whose copy is complete (what is left of it in the source, a
  // part already removed): the rest goes. Anything without its copy keeps
  // the whole folder.
  schreibe(t / "von/A/01.flac", "eins");
  schreibe(t / "von/A/CD 2/02.flac", "zwei");
  fs::create_symlink("01.flac", t / "von/A/verweis");
  legeOrdnerAn(t / "nach");
  fs::copy(t / "von/A", t / "nach/A", fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  schreibe(t / "nach/A/03.flac", "schon entfernt an der alten Stelle");
  schreibe(t / "von/A/neu.flac", "seither dazu");
  EXPECT_FALSE(Verschieben::vollendeOrdnerKopie(t / "von/A", t / "nach/A"));
  EXPECT_EQ(lies(t / "von/A/CD 2/02.flac"), "zwei");
  fs::remove(t / "von/A/neu.flac");
  EXPECT_TRUE(Verschieben::vollendeOrdnerKopie(t / "von/A", t / "nach/A"));
  EXPECT_FALSE(da(t / "von/A"));
  EXPECT_EQ(lies(t / "nach/A/CD 2/02.flac"), "zwei");
  EXPECT_FALSE(Verschieben::vollendeOrdnerKopie(t / "nach/A", t / "nach/A"));
}

TEST(Verschieben, AngelegteOrdnerZurueck) {
  TempOrdner t;
  legeOrdnerAn(t / "da");
  std::vector<std::string> angelegt;
  Verschieben::ordnerAnlegen(t / "da/a/b/c", &angelegt);
  EXPECT_EQ(angelegt, (std::vector<std::string>{t / "da/a", t / "da/a/b", t / "da/a/b/c"}));
  schreibe(t / "da/a/datei", "kam dazu");
  Verschieben::ordnerZurueck(angelegt);
  EXPECT_FALSE(da(t / "da/a/b"));
  EXPECT_TRUE(da(t / "da/a/datei"));  // a folder that holds something stays
  EXPECT_TRUE(da(t / "da"));
}

TEST(VerschiebenGetrennt, FremdeTeildateiMitSperreBleibt) {
  // Another run copies to the same target right now (it holds the partial
  // file's lock): this move neither removes nor takes that file.
  TempOrdner t;
  Tmpfs zweit(t.pfad());
  ABLAGE_BRAUCHT(zweit.bereit());
  schreibe(t / "Lied.flac", "quelle");
  schreibe(zweit / "Lied.flac.vorher", "");
  const std::string teil = Verschieben::teilpfad(zweit / "Lied.flac");
  schreibe(teil, "halb");
  {
    const int fd = ::open(teil.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    EXPECT_THROW(Verschieben::verschiebe(t / "Lied.flac", zweit / "Lied.flac"), Verschieben::Fehler);
    EXPECT_EQ(lies(teil), "halb");
    EXPECT_EQ(lies(t / "Lied.flac"), "quelle");
    ::close(fd);
  }
  // Unlocked, it is a stale leftover and gives way.
  Verschieben::verschiebe(t / "Lied.flac", zweit / "Lied.flac");
  EXPECT_EQ(lies(zweit / "Lied.flac"), "quelle");
  EXPECT_FALSE(da(teil));
}
