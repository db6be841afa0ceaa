// Remembered folders: storing and forgetting, finding them again, their
// access states, the extra grants.
#include "QuenlarConverter/modell/Pfadtext.h"
#include "QuenlarConverter/modell/testhilfe/ModellTestHilfe.h"

namespace {

using namespace modelltest;
using Ordnermerker::Zugriff;
namespace fs = std::filesystem;

class Merker : public ModellTest {
 protected:
  void SetUp() override {
    ModellTest::SetUp();
    d_ = datei();
  }
  std::unique_ptr<QSettings> d_;
};

TEST_F(Merker, MerkenUndVergessen) {
  const std::string o = ordner_ / "Eingang";
  fs::create_directories(o);
  Ordnermerker::merke(q(o), "eingangsordner", *d_);
  EXPECT_EQ(s(d_->value("eingangsordner").toString()), o);
  EXPECT_EQ(d_->value("eingangsordner.lesezeichen").toByteArray().toStdString(), o);
  EXPECT_EQ(Ordnermerker::hole("eingangsordner", *d_), q(o));
  EXPECT_EQ(Ordnermerker::zugriff("eingangsordner"), Zugriff::offen);

  Ordnermerker::merke(std::nullopt, "eingangsordner", *d_);
  EXPECT_FALSE(d_->contains("eingangsordner"));
  EXPECT_FALSE(d_->contains("eingangsordner.lesezeichen"));
  EXPECT_EQ(Ordnermerker::zugriff("eingangsordner"), Zugriff::offen);
  EXPECT_FALSE(Ordnermerker::hole("eingangsordner", *d_));
  // A key never read.
  EXPECT_EQ(Ordnermerker::zugriff("nieGelesen"), Zugriff::offen);
}

// A folder whose name is not UTF-8 comes back from the file with its bytes,
// by its bookmark (the folder is there) and by the path alone (not there).
TEST_F(Merker, OrdnerDessenNameKeinUtf8IstBleibtImFile) {
  const std::string da = ordner_ / "Caf\xe9";
  fs::create_directories(da);
  const std::string fehlt = ordner_ / "Fehlt \xff";
  Ordnermerker::merke(Pfadtext::text(da), "eingangsordner", *d_);
  Ordnermerker::merke(Pfadtext::text(fehlt), "einpflegenOrdner", *d_);
  // Read from the file as a new process reads it (QSettings shares what it
  // read and wrote of one file within the process).
  const std::string kopie = ordner_ / "kopie.ini";
  fs::copy_file(d_->fileName().toStdString(), kopie);
  QSettings neu(q(kopie), QSettings::IniFormat);
  for (const auto& [schluessel, pfad] : {std::pair{"eingangsordner", da}, std::pair{"einpflegenOrdner", fehlt}}) {
    const std::optional<QString> geholt = Ordnermerker::hole(schluessel, neu);
    ASSERT_TRUE(geholt) << schluessel;
    EXPECT_EQ(Pfadtext::roh(*geholt), pfad) << schluessel;
  }
}

TEST_F(Merker, ZugriffszustaendeBeimHolen) {
  // Gone: the stored path comes back all the same, marked as gone.
  const std::string weg = ordner_ / "Weg";
  fs::create_directories(weg);
  Ordnermerker::merke(q(weg), "einpflegenOrdner", *d_);
  fs::remove(weg);
  EXPECT_EQ(Ordnermerker::hole("einpflegenOrdner", *d_), q(weg));
  EXPECT_EQ(Ordnermerker::zugriff("einpflegenOrdner"), Zugriff::weg);
  // A file in the folder's place is no folder either.
  testhilfe::schreibeText(weg, "x");
  EXPECT_EQ(Ordnermerker::hole("einpflegenOrdner", *d_), q(weg));
  EXPECT_EQ(Ordnermerker::zugriff("einpflegenOrdner"), Zugriff::weg);

  // There but unreachable (a link that loops): no access.
  const std::string schleife = ordner_ / "Schleife";
  fs::create_symlink(schleife, schleife);
  Ordnermerker::merke(q(schleife), "erledigtOrdner", *d_);
  EXPECT_EQ(Ordnermerker::hole("erledigtOrdner", *d_), q(schleife));
  EXPECT_EQ(Ordnermerker::zugriff("erledigtOrdner"), Zugriff::keinZugriff);

  // Choosing another folder starts afresh: no stale verdict stays.
  const std::string neu = ordner_ / "Neu";
  fs::create_directories(neu);
  Ordnermerker::merke(q(neu), "erledigtOrdner", *d_);
  EXPECT_EQ(Ordnermerker::zugriff("erledigtOrdner"), Zugriff::offen);
  EXPECT_EQ(Ordnermerker::hole("erledigtOrdner", *d_), q(neu));
  EXPECT_EQ(Ordnermerker::zugriff("erledigtOrdner"), Zugriff::offen);
}

TEST_F(Merker, OhneLesezeichen) {
  const std::string o = ordner_ / "Sammlung";
  fs::create_directories(o);
  d_->setValue("einpflegenOrdner", q(o));
  EXPECT_EQ(Ordnermerker::hole("einpflegenOrdner", *d_), q(o));
  EXPECT_EQ(Ordnermerker::zugriff("einpflegenOrdner"), Zugriff::offen);
  // In a sandbox, a folder that cannot be read has no access.
  Ordnermerker::setzeSandbox(true);
  d_->setValue("eingangsordner", q(ordner_ / "fehlt"));
  EXPECT_EQ(Ordnermerker::hole("eingangsordner", *d_), q(ordner_ / "fehlt"));
  EXPECT_EQ(Ordnermerker::zugriff("eingangsordner"), Zugriff::keinZugriff);
  Ordnermerker::setzeSandbox(false);
  EXPECT_EQ(Ordnermerker::hole("eingangsordner", *d_), q(ordner_ / "fehlt"));
  EXPECT_EQ(Ordnermerker::zugriff("eingangsordner"), Zugriff::offen);
  EXPECT_FALSE(Ordnermerker::inSandbox());
  Ordnermerker::setzeSandbox(std::nullopt);
  EXPECT_FALSE(Ordnermerker::inSandbox());
}

TEST_F(Merker, GefundenerOrdnerWirdNeuGemerktUndEinmalGeoeffnet) {
  const std::string o = ordner_ / "Sammlung";
  fs::create_directories(o);
  // An entry whose path differs from where its bookmark leads (stored by an
  // older version, or edited) is remembered again under the folder's path.
  d_->setValue("einpflegenOrdner", q(ordner_ / "alt"));
  d_->setValue("einpflegenOrdner.lesezeichen", QByteArray::fromStdString(o));
  EXPECT_EQ(Ordnermerker::hole("einpflegenOrdner", *d_), q(o));
  EXPECT_EQ(s(d_->value("einpflegenOrdner").toString()), o);
  EXPECT_EQ(Ordnermerker::hole("einpflegenOrdner", *d_), q(o));
  EXPECT_EQ(Ordnermerker::geoeffnet(), (std::set<std::string>{o}));
}

TEST_F(Merker, Freigaben) {
  const std::string a = ordner_ / "A", b = ordner_ / "B";
  fs::create_directories(a);
  fs::create_directories(b);
  Ordnermerker::merkeFreigabe(q(a + "/"), *d_);
  Ordnermerker::merkeFreigabe(q(b), *d_);
  Ordnermerker::merkeFreigabe(q(b), *d_);
  QVariantMap karte = d_->value("freigaben").toMap();
  ASSERT_EQ(karte.size(), 2);
  EXPECT_EQ(karte.value(q(a)).toByteArray().toStdString(), a);

  // At start: a missing folder keeps its grant (a disk may come back), a
  // grant that cannot work for another reason goes, the rest is opened.
  fs::remove(a);
  const std::string schleife = ordner_ / "Schleife";
  fs::create_symlink(schleife, schleife);
  karte.insert(q(schleife), QByteArray::fromStdString(schleife));
  d_->setValue("freigaben", karte);
  Ordnermerker::oeffneFreigaben(*d_);
  karte = d_->value("freigaben").toMap();
  EXPECT_EQ(karte.keys(), (QStringList{q(a), q(b)}));
  EXPECT_EQ(Ordnermerker::geoeffnet(), (std::set<std::string>{b}));

  // Another form under the key is no table: nothing happens, a new grant starts one.
  d_->setValue("freigaben", "kaputt");
  Ordnermerker::oeffneFreigaben(*d_);
  EXPECT_EQ(d_->value("freigaben").toString(), "kaputt");
  Ordnermerker::merkeFreigabe(q(b), *d_);
  EXPECT_EQ(d_->value("freigaben").toMap().keys(), QStringList{q(b)});
}

TEST_F(Merker, KeineMedienordnerHier) { EXPECT_TRUE(Ordnermerker::medienordner().isEmpty()); }

}  // namespace
