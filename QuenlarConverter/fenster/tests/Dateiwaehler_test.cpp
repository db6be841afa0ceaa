// The source panel on the window's own chooser: it takes folders as well as
// files, several at once, and offers the music extensions first; a folder
// whose name is not UTF-8 is listed and comes back as its bytes; a cancelled
// panel takes nothing. (The folder question is Ordnerdialog's, tested with
// the sheet; the chooser itself in waehler/tests.)
#include <QApplication>
#include <QTest>

#include "QuenlarConverter/fenster/bausteine/Schaltflaeche.h"
#include "QuenlarConverter/fenster/plattform/Dateiwaehler.h"
#include "QuenlarConverter/fenster/testhilfe/FensterTestHilfe.h"
#include "QuenlarConverter/fenster/testhilfe/Waehlerbedienung.h"
#include "QuenlarConverter/modell/Pfadtext.h"

using namespace fenstertest;

namespace {

class Waehlen : public FensterTest {
 protected:
  void SetUp() override {
    FensterTest::SetUp();
    ::setenv("HOME", t_.pfad().c_str(), 1);  // the panel opens at the home folder
  }
  QString q(const std::string& s) const { return Pfadtext::text(s); }
  testhilfe::TempOrdner t_{"quenlar-waehler"};
  QWidget fenster_;
};

const Waehler::Quellenfrage quellenfrage{"Auswählen", "Musik wählen", {"flac", "wav"}};

}  // namespace

TEST_F(Waehlen, QuellenNehmenOrdnerUndDateien) {
  std::filesystem::create_directories(t_ / "Album");
  std::filesystem::create_directories(t_ / "Caf\xe9");
  testhilfe::schreibeText(t_ / "a.flac", "x");
  testhilfe::schreibeText(t_ / "b.wav", "x");
  Dateiwaehler w(&fenster_);
  std::vector<Wahldialog::Filter> filter;

  // One folder selected and confirmed: the folder itself, not opened.
  bediene([&](Wahldialog& d) {
    filter = d.filter();
    EXPECT_EQ(d.windowTitle(), "Musik wählen");
    EXPECT_EQ(d.findChild<Schaltflaeche*>("bestaetigen")->titel(), "Auswählen");
    EXPECT_EQ(d.ordner(), q(t_.pfad()));
    taste(Qt::Key_Tab);   // from the location field to the list
    taste(Qt::Key_Home);  // "Album"
    // The confirm button takes a folder too.
    QTest::mouseClick(d.findChild<QWidget*>("bestaetigen"), Qt::LeftButton);
  });
  EXPECT_EQ(w.waehleQuellen(quellenfrage), QStringList{q(t_ / "Album")});
  ASSERT_EQ(filter.size(), 2u);
  EXPECT_EQ(filter.front().endungen, (QStringList{"flac", "wav"}));
  EXPECT_TRUE(filter.front().beschreibung().contains("*.flac *.wav")) << filter.front().beschreibung().toStdString();
  EXPECT_TRUE(filter.back().endungen.isEmpty());

  // The folder whose name is not UTF-8: listed, and chosen as its bytes.
  bediene([&](Wahldialog& d) {
    EXPECT_TRUE(d.namen().contains(q("Caf\xe9")));
    taste(Qt::Key_Tab);
    taste(Qt::Key_Home);
    taste(Qt::Key_Down);
    taste(Qt::Key_Tab);
    taste(Qt::Key_Return);  // outside the list: confirms
  });
  const QStringList cafe = w.waehleQuellen(quellenfrage);
  ASSERT_EQ(cafe.size(), 1);
  EXPECT_EQ(Pfadtext::roh(cafe.front()), t_ / "Caf\xe9");

  // Two files at once.
  bediene([&](Wahldialog&) {
    taste(Qt::Key_Tab);
    taste(Qt::Key_End);
    taste(Qt::Key_Up, Qt::ShiftModifier);
    taste(Qt::Key_Return);
  });
  EXPECT_EQ(w.waehleQuellen(quellenfrage), (QStringList{q(t_ / "a.flac"), q(t_ / "b.wav")}));

  // Cancelled: nothing.
  bediene([](Wahldialog&) { taste(Qt::Key_Escape); });
  EXPECT_TRUE(w.waehleQuellen(quellenfrage).isEmpty());
}
