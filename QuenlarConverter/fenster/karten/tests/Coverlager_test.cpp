// Cover thumbnails: which picture file of a folder is taken, that a
// picture is never stretched and always comes at thumbnail size, that a
// folder without one is remembered, that answers come from the worker by a
// signal, and that the store stays within its bounds.
#include <sys/stat.h>

#include <QImageReader>
#include <QPainter>
#include <QSignalSpy>

#include "QuenlarConverter/fenster/karten/Coverlager.h"
#include "QuenlarConverter/fenster/testhilfe/FensterTestHilfe.h"

using namespace fenstertest;
namespace fs = std::filesystem;

namespace {

// A picture of `breite` × `hoehe` in one colour, saved in the format of the
// file's extension (as PNG bytes for an extension Qt does not write).
void bild(const std::string& datei, QColor farbe, int breite = 64, int hoehe = 64) {
  QImage b(breite, hoehe, QImage::Format_RGB32);
  b.fill(farbe);
  const QString d = QString::fromStdString(datei);
  if (b.save(d)) return;
  ASSERT_TRUE(b.save(d, "PNG")) << datei;
}

QColor mitte(const QImage& b) { return b.pixelColor(b.width() / 2, b.height() / 2); }

bool gleich(const QColor& a, const QColor& b) { return qttest::abstand(a, b) <= 12; }

class Cover : public FensterTest {
 protected:
  std::string ordner(const std::string& name) {
    const std::string o = t_ / name;
    fs::create_directories(o);
    return o;
  }
  QString q(const std::string& s) { return QString::fromStdString(s); }
  testhilfe::TempOrdner t_{"quenlar-cover"};
};

}  // namespace

TEST_F(Cover, WelcheDateiGenommenWird) {
  struct Fall {
    std::string name;
    std::vector<std::pair<std::string, QColor>> dateien;  // saved as pictures
    std::vector<std::string> kaputt;                      // files that are no picture
    std::optional<QColor> erwartet;
  };
  const std::vector<Fall> faelle = {
      {"gross", {{"Folder.JPG", Qt::red}}, {}, Qt::red},
      {"namenZuerst", {{"folder.jpg", Qt::red}, {"cover.png", Qt::green}}, {}, Qt::green},
      {"endungen", {{"cover.jpeg", Qt::red}, {"cover.jpg", Qt::blue}}, {}, Qt::blue},
      {"kaputt", {{"cover.png", Qt::green}}, {"cover.jpg"}, Qt::green},
      {"front", {{"Front Cover.JPG", Qt::blue}}, {}, Qt::blue},
      {"fremde", {{"cover.gif", Qt::red}, {"cover.tiff", Qt::red}, {"folder1.jpg", Qt::red}, {"sub/cover.jpg", Qt::red}},
       {}, std::nullopt},
      {"leer", {}, {}, std::nullopt},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.name);
    const std::string o = ordner(f.name);
    for (const auto& [datei, farbe] : f.dateien) {
      fs::create_directories(fs::path(o + "/" + datei).parent_path());
      bild(o + "/" + datei, farbe);
    }
    for (const auto& datei : f.kaputt) testhilfe::schreibeText(o + "/" + datei, "kein Bild");
    const auto b = Coverlager::lade(q(o));
    ASSERT_EQ(b.has_value(), f.erwartet.has_value());
    if (b) {
      EXPECT_TRUE(gleich(mitte(*b), *f.erwartet)) << mitte(*b).name().toStdString();
    }
  }
  EXPECT_FALSE(Coverlager::lade(q(t_ / "gibt es nicht")));
}

TEST_F(Cover, NieGestrecktUndInVorschaugroesse) {
  // Red, green, blue side by side: the middle square of a wide picture is green.
  const std::string breit = ordner("breit");
  QImage b(600, 300, QImage::Format_RGB32);
  {
    QPainter p(&b);
    p.fillRect(0, 0, 150, 300, Qt::red);
    p.fillRect(150, 0, 300, 300, Qt::green);
    p.fillRect(450, 0, 150, 300, Qt::blue);
  }
  ASSERT_TRUE(b.save(QString::fromStdString(breit + "/cover.png")));
  const auto v = Coverlager::lade(q(breit));
  ASSERT_TRUE(v);
  EXPECT_EQ(v->size(), QSize(Coverlager::seite, Coverlager::seite));
  for (int x : {2, Coverlager::seite / 2, Coverlager::seite - 3})
    EXPECT_TRUE(gleich(v->pixelColor(x, 60), Qt::green)) << x << " " << v->pixelColor(x, 60).name().toStdString();

  // A large photo comes back at thumbnail size; a small one as it is.
  const std::string gross = ordner("gross");
  bild(gross + "/cover.jpg", QColor(200, 120, 40), 3000, 2000);
  const auto g = Coverlager::lade(q(gross));
  ASSERT_TRUE(g);
  EXPECT_EQ(g->size(), QSize(Coverlager::seite, Coverlager::seite));
  const std::string klein = ordner("klein");
  bild(klein + "/cover.png", Qt::blue, 40, 30);
  EXPECT_EQ(Coverlager::lade(q(klein))->size(), QSize(30, 30));
}

TEST_F(Cover, WebP) {
  TESTHILFE_BRAUCHT(QImageReader::supportedImageFormats().contains("webp"), "Qt's WebP plugin");
  const std::string o = ordner("webp");
  bild(o + "/cover.webp", Qt::green);
  const auto b = Coverlager::lade(q(o));
  ASSERT_TRUE(b);
  EXPECT_TRUE(gleich(mitte(*b), Qt::green));
}

TEST_F(Cover, AntwortKommtPerSignalUndFehlendesWirdGemerkt) {
  Coverlager lager;
  const std::string mit = ordner("mit"), ohne = ordner("ohne");
  bild(mit + "/cover.jpg", Qt::red);
  QSignalSpy angekommen(&lager, &Coverlager::angekommen);

  EXPECT_EQ(lager.bild(q(mit + "/01.flac")).stand, Coverlager::Stand::gesucht);
  EXPECT_EQ(lager.bild(q(ohne + "/01.flac")).stand, Coverlager::Stand::gesucht);
  ASSERT_TRUE(warte([&] { return angekommen.count() == 2; }, 20));
  const auto da = lager.bild(q(mit + "/02.flac"));
  ASSERT_EQ(da.stand, Coverlager::Stand::da);
  EXPECT_TRUE(gleich(mitte(da.bild), Qt::red));
  EXPECT_EQ(lager.bild(q(ohne + "/02.flac")).stand, Coverlager::Stand::ohne);
  // A picture added later is not looked for again: the folder is known.
  bild(ohne + "/cover.jpg", Qt::blue);
  EXPECT_EQ(lager.bild(q(ohne + "/03.flac")).stand, Coverlager::Stand::ohne);
  EXPECT_EQ(lager.suchen(), 2);
  EXPECT_FALSE(lager.beschaeftigt());
}

TEST_F(Cover, GrenzenNachAnzahlUndBytes) {
  const int n = 6;
  std::vector<std::string> ordnerListe;
  for (int i = 0; i < n; ++i) {
    ordnerListe.push_back(ordner("o" + std::to_string(i)));
    bild(ordnerListe.back() + "/cover.png", QColor(40 * i, 100, 200), 300, 300);
  }
  const qsizetype eines = qsizetype(Coverlager::seite) * Coverlager::seite * 4;
  for (auto [grenzen, hoechstens] : {std::pair{Coverlager::Grenzen{3, eines * 100, 10}, 3},
                                     std::pair{Coverlager::Grenzen{100, eines * 2, 10}, 2}}) {
    Coverlager lager(grenzen, nullptr);
    QSignalSpy angekommen(&lager, &Coverlager::angekommen);
    for (const auto& o : ordnerListe) (void)lager.bild(q(o + "/a.flac"));
    ASSERT_TRUE(warte([&] { return angekommen.count() == n; }, 30));
    EXPECT_EQ(lager.anzahl(), hoechstens);
    EXPECT_LE(lager.bytes(), grenzen.bytes);
    // The thumbnails that had to go are decoded again when asked for again.
    std::vector<std::string> weg;
    for (const auto& o : ordnerListe)
      if (lager.fuerOrdner(q(o)).stand == Coverlager::Stand::gesucht) weg.push_back(o);
    ASSERT_EQ(weg.size(), size_t(n - hoechstens));
    EXPECT_EQ(lager.bild(q(weg.front() + "/b.flac")).stand, Coverlager::Stand::gesucht);
    ASSERT_TRUE(warte([&] { return angekommen.count() == n + 1; }, 30));
    EXPECT_EQ(lager.suchen(), n + 1);
    EXPECT_EQ(lager.fuerOrdner(q(weg.front())).stand, Coverlager::Stand::da);
    EXPECT_EQ(lager.anzahl(), hoechstens);
  }
}

TEST_F(Cover, AlteFragenFallenWeg) {
  std::vector<std::string> ordnerListe;
  for (int i = 0; i < 6; ++i) {
    ordnerListe.push_back(ordner("f" + std::to_string(i)));
    bild(ordnerListe.back() + "/cover.png", Qt::red);
  }
  Coverlager::Grenzen grenzen;
  grenzen.wartend = 2;
  Coverlager lager(grenzen, nullptr);
  QSignalSpy angekommen(&lager, &Coverlager::angekommen);
  // Asked in a burst (a list scrolled fast): the first goes to the worker at
  // once, of the rest only the two newest wait.
  for (const auto& o : ordnerListe) (void)lager.bild(q(o + "/a.flac"));
  ASSERT_TRUE(warte([&] { return !lager.beschaeftigt(); }, 20));
  EXPECT_EQ(angekommen.count(), 3);
  EXPECT_EQ(lager.fuerOrdner(q(ordnerListe[0])).stand, Coverlager::Stand::da);
  EXPECT_EQ(lager.fuerOrdner(q(ordnerListe[5])).stand, Coverlager::Stand::da);
  EXPECT_EQ(lager.fuerOrdner(q(ordnerListe[4])).stand, Coverlager::Stand::da);
  EXPECT_EQ(lager.fuerOrdner(q(ordnerListe[2])).stand, Coverlager::Stand::gesucht);
  // Asked again, a dropped one is searched.
  (void)lager.bild(q(ordnerListe[2] + "/a.flac"));
  ASSERT_TRUE(warte([&] { return !lager.beschaeftigt(); }, 20));
  EXPECT_EQ(lager.fuerOrdner(q(ordnerListe[2])).stand, Coverlager::Stand::da);
}
