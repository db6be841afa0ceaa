// The source panel on Qt's file dialog: it takes folders as well as files,
// several at once, and offers the music extensions; a cancelled panel takes
// nothing. (The folder question is Ordnerdialog's, tested with the sheet.)
#include <QDialogButtonBox>
#include <QApplication>
#include <QFileDialog>
#include <QPushButton>
#include <QTimer>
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

// Works the panel once it is open, as a user would.
void bediene(std::function<void(QFileDialog&)> was) {
  QTimer::singleShot(0, [was] {
    auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    was(*d);
  });
}

}  // namespace

TEST_F(Waehlen, QuellenNehmenOrdnerUndDateien) {
  std::filesystem::create_directories(t_ / "Album");
  testhilfe::schreibeText(t_ / "a.flac", "x");
  testhilfe::schreibeText(t_ / "b.wav", "x");
  Dateiwaehler w(&fenster_);
  QStringList frage;

  // One folder selected and confirmed: the folder itself, not opened.
  bediene([&](QFileDialog& d) {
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
  bediene([&](QFileDialog& d) {
    d.setDirectory(q(t_.pfad()));
    d.selectFile("\"a.flac\" \"b.wav\"");
    QMetaObject::invokeMethod(&d, "accept");
  });
  QStringList zwei = w.waehleQuellen(quellenfrage);
  zwei.sort();
  EXPECT_EQ(zwei, (QStringList{q(t_ / "a.flac"), q(t_ / "b.wav")}));

  // Cancelled: nothing.
  bediene([](QFileDialog& d) { d.reject(); });
  EXPECT_TRUE(w.waehleQuellen(quellenfrage).isEmpty());
}
