// A drag source for the tests on a real X display, standing in for a file
// manager: a small window titled "Ziehquelle" in the bottom right corner of
// the screen; a mouse press on it starts a drag carrying text/uri-list with
// the URLs given on the command line, as they stand. They come already
// percent-encoded byte by byte, as a file manager sends them
// ("file:///tmp/x/Caf%E9"), so that a name that is not UTF-8 reaches the
// target as its bytes. After the drag it prints the action the target last
// agreed to while the drag was over it ("Ziehquelle: 1" for a copy, 0 for
// none; Qt's source does not hear whether the drop itself was taken) to
// standard error and goes on running, as a file manager does: the target
// fetches the data after the drop, from the running source. It ends when
// its window is closed.
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWidget>

#include <cstdio>

namespace {

class Quelle : public QWidget {
 public:
  explicit Quelle(QByteArray liste) : liste_(std::move(liste)) {
    setWindowTitle(QStringLiteral("Ziehquelle"));
    setFixedSize(180, 120);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QColor(40, 120, 60));
  }

  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() != Qt::LeftButton) return;
    auto* daten = new QMimeData;
    daten->setData(QStringLiteral("text/uri-list"), liste_);
    auto* zug = new QDrag(this);
    zug->setMimeData(daten);
    const Qt::DropAction ergebnis = zug->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
    std::fprintf(stderr, "Ziehquelle: %d\n", static_cast<int>(ergebnis));
  }

 private:
  QByteArray liste_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s URL...\n", argv[0]);
    return 2;
  }
  QByteArray liste;
  for (int i = 1; i < argc; ++i) liste += QByteArray(argv[i]) + "\r\n";
  Quelle q(liste);
  const QRect schirm = QGuiApplication::primaryScreen()->geometry();
  q.move(schirm.right() - q.width() - 20, schirm.bottom() - q.height() - 40);
  q.show();
  return app.exec();
}
