// The model's open panels on Qt's file dialog: the source panel takes
// folders as well as files, several at once, and offers the music
// extensions; the access panel takes one folder; a cancelled panel takes
// nothing.
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>
#include <QTest>

#include "QuenlarConverter/fenster/plattform/Dateiwaehler.h"
#include "QuenlarConverter/fenster/testhilfe/FensterTestHilfe.h"

using namespace fenstertest;

namespace {

class Waehlen : public FensterTest {
 protected:
  QString q(const std::string& s) const { return QString::fromStdString(s); }
  testhilfe::TempOrdner t_{"quenlar-waehler"};
  QWidget fenster_;
};

const Waehler::Quellenfrage quellenfrage{"Auswählen", "Musik wählen", {"flac", "wav"}};

}  // namespace

TEST_F(Waehlen, QuellenNehmenOrdnerUndDateien) {
  std::filesystem::create_directories(t_ / "Album");
  testhilfe::schreibeText(t_ / "a.flac", "x");
  testhilfe::schreibeText(t_ / "b.wav", "x");
  Dateiwaehler w(&fenster_);
  QStringList frage;

  // One folder selected and confirmed: the folder itself, not opened.
  w.setzeBediener([&](QFileDialog& d) {
    frage = d.nameFilters();
    EXPECT_EQ(d.windowTitle(), "Musik wählen");
    EXPECT_EQ(d.labelText(QFileDialog::Accept), "Auswählen");
    d.setDirectory(q(t_.pfad()));
    d.selectFile(q(t_ / "Album"));
    // The confirm button is offered for a folder too.
    QTest::qWait(20);
    auto* knoepfe = d.findChild<QDialogButtonBox*>();
    ASSERT_NE(knoepfe, nullptr);
    QPushButton* ok = knoepfe->button(QDialogButtonBox::Open);
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(ok->isEnabled());
    QMetaObject::invokeMethod(&d, "accept");
  });
  EXPECT_EQ(w.waehleQuellen(quellenfrage), QStringList{q(t_ / "Album")});
  ASSERT_FALSE(frage.isEmpty());
  EXPECT_TRUE(frage.front().contains("*.flac *.wav")) << frage.front().toStdString();

  // Two files at once.
  w.setzeBediener([&](QFileDialog& d) {
    d.setDirectory(q(t_.pfad()));
    d.selectFile("\"a.flac\" \"b.wav\"");
    QMetaObject::invokeMethod(&d, "accept");
  });
  QStringList zwei = w.waehleQuellen(quellenfrage);
  zwei.sort();
  EXPECT_EQ(zwei, (QStringList{q(t_ / "a.flac"), q(t_ / "b.wav")}));

  // Cancelled: nothing.
  w.setzeBediener([](QFileDialog& d) { d.reject(); });
  EXPECT_TRUE(w.waehleQuellen(quellenfrage).isEmpty());
}

TEST_F(Waehlen, OrdnerFuerDenZugriff) {
  std::filesystem::create_directories(t_ / "Sammlung");
  Dateiwaehler w(&fenster_);
  w.setzeBediener([&](QFileDialog& d) {
    EXPECT_EQ(d.fileMode(), QFileDialog::Directory);
    EXPECT_TRUE(d.testOption(QFileDialog::ShowDirsOnly));
    QMetaObject::invokeMethod(&d, "accept");
  });
  EXPECT_EQ(w.waehleOrdner({q(t_ / "Sammlung"), "Erlauben", "Zugriff?"}), q(t_ / "Sammlung"));
  w.setzeBediener([](QFileDialog& d) { d.reject(); });
  EXPECT_EQ(w.waehleOrdner({q(t_ / "Sammlung"), "Erlauben", "Zugriff?"}), std::nullopt);
}
