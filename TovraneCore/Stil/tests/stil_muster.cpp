// Draws every control of the styling library in both appearances at scale 2
// into a folder, one PNG each ("<name>-hell.png", "<name>-dunkel.png"):
//   stil-muster <ordner>
// For looking at them, and for the tests that compare the pictures of two
// processes or two platforms.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <cstdio>
#include <functional>
#include <memory>

#include "TovraneCore/Stil/Abbildner.h"
#include "TovraneCore/Stil/Stilfarben.h"
#include "TovraneCore/Stil/Marke.h"
#include "TovraneCore/Stil/Schalterstil.h"
#include "TovraneCore/Stil/Schriften.h"
#include "TovraneCore/Stil/Segmentwahl.h"
#include "TovraneCore/Stil/Stimmungswahl.h"
#include "TovraneCore/Stil/Symbol.h"
#include "TovraneCore/TuningPreset.h"

namespace {

// Every symbol in the colours and weights the window uses, one per row.
class Symboltafel : public QWidget {
 public:
  // A column takes 30 pixels per symbol, so 18 symbols would ask for 548. The height is the top
  // margin of 4 plus four rows of 26, matching the offsets in paintEvent().
  QSize sizeHint() const override { return {static_cast<int>(Symbol::namen().size()) * 30 + 8, 108}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // The appearance is asked from the widget at paint time, so the colours follow the appearance
    // in force for this drawing.
    const Erscheinung e = Erscheinungen::von(this);
    const QColor farben[] = {Systemfarben::text(e), Markenfarbe::gold(e), Signalfarben::gruen(e), Signalfarben::rot(e)};
    const Schriften::Gewicht gewichte[] = {Schriften::Gewicht::duenn, Schriften::Gewicht::normal,
                                            Schriften::Gewicht::fett, Schriften::Gewicht::schwer};
    int x = 4;
    for (const auto& n : Symbol::namen()) {
      // Row i pairs colour i with weight i, so both arrays must keep at least four entries. A
      // change in their order changes what the rows show.
      for (int i = 0; i < 4; ++i) Symbol::male(p, QRectF(x, 4 + i * 26, 24, 24), n, farben[i], gewichte[i]);
      x += 30;
    }
  }
};

// Lines of text in the fixed fonts, other scripts included.
class Schriftprobe : public QWidget {
 public:
  // Six lines at a step of 22 put the baselines at 18 to 128, which leaves room below the last
  // one. A further line would sit at 150, on the lower edge, and needs a larger height.
  QSize sizeHint() const override { return {420, 150}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(Systemfarben::text(Erscheinungen::von(this)));
    double y = 18;
    // Holds y by reference: a call draws at the current baseline and then moves it down, so the
    // order of the calls is the order on the picture.
    auto zeile = [&](const QFont& f, const QString& t) {
      p.setFont(f);
      p.drawText(QPointF(8, y), t);
      y += 22;
    };
    using G = Schriften::Gewicht;
    zeile(Schriften::system(15, G::halbfett), QStringLiteral("QUENLAR Converter – 432 Hz"));
    zeile(Schriften::system(13), QStringLiteral("Größe äöü ß · 0123456789 ⌄ ✔ ✘"));
    zeile(Schriften::system(11, G::normal, Schriften::Art::festbreit), QStringLiteral("/home/nutzer/Musik/Album (432 Hz)"));
    zeile(Schriften::system(13), QStringLiteral("日本語の曲 · 한국어 · 中文歌曲"));
    zeile(Schriften::system(13), QStringLiteral("مرحبا · שלום · Ελληνικά · Кириллица"));
    zeile(Schriften::system(13), QStringLiteral("🎵 🎶 ✨ 👍"));
  }
};

std::vector<Stimmungsknopf> knoepfe() { return TuningPreset::knoepfe(); }

}  // namespace

// Exit codes: 2 for a wrong call, 1 when the folder cannot be made or a picture failed, 0 when all
// pictures were written.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "Aufruf: %s <ordner>\n", argv[0]);
    return 2;
  }
  // Must come before the QApplication, which picks its platform plugin while it is constructed. A
  // value already set in the environment wins, otherwise no display is needed.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // Fonts are set up once the application object exists and before the first widget is built,
  // since the factories below ask Schriften for fonts.
  Schriften::einrichten();
  const QDir ordner(QString::fromLocal8Bit(argv[1]));
  if (!ordner.mkpath(QStringLiteral("."))) {
    std::fprintf(stderr, "✘ %s lässt sich nicht anlegen\n", argv[1]);
    return 1;
  }

  using Bauer = std::function<std::unique_ptr<QWidget>()>;
  // The table holds factories instead of finished widgets, so the loop below can build a fresh one
  // for each appearance and no state carries over from one picture to the next. The name becomes
  // the first part of the file name and must be unique, or a later picture overwrites an earlier
  // one.
  const std::vector<std::pair<const char*, Bauer>> muster = {
      {"marke", [] { return std::make_unique<Marke>(30); }},
      {"schalter-aus",
       [] {
         auto s = std::make_unique<Schalterstil>(QStringLiteral("Eingang leeren"));
         s->setFont(Schriften::system(12, Schriften::Gewicht::mittel));
         s->resize(220, 22);
         return s;
       }},
      {"schalter-an",
       [] {
         auto s = std::make_unique<Schalterstil>(QStringLiteral("Einsortieren"));
         s->setFont(Schriften::system(12, Schriften::Gewicht::mittel));
         s->setChecked(true);
         return s;
       }},
      {"segmentwahl",
       [] {
         std::vector<Segmentwahl::Feld> felder = {Segmentwahl::feld(1, 1, QStringLiteral("Links")),
                                                  Segmentwahl::feld(2, 2, QStringLiteral("Mitte")),
                                                  Segmentwahl::feld(3, 3, QStringLiteral("Rechts"))};
         return std::make_unique<Segmentwahl>(felder, QVariant(2), 62);
       }},
      {"stimmungswahl", [] { return std::make_unique<Stimmungswahl>(knoepfe(), QStringLiteral("432"), 62); }},
      {"stimmungswahl-741", [] { return std::make_unique<Stimmungswahl>(knoepfe(), QStringLiteral("741"), 62); }},
      {"stimmungsliste",
       [] {
         // The picker is built just to obtain the entries that weitere() yields for the list. It
         // is destroyed when the lambda returns, so the list must not refer to it later.
         Stimmungswahl wahl(knoepfe(), QStringLiteral("741"), 62);
         auto liste = std::make_unique<Stimmungsliste>(wahl.weitere(), QStringLiteral("741"), nullptr, nullptr);
         return std::unique_ptr<QWidget>(std::move(liste));
       }},
      {"wasserzeichen",
       [] {
         auto raum = std::make_unique<QWidget>();
         raum->setFixedSize(400, 300);
         // The raw new is no leak: raum is the parent and deletes its children. The mark is
         // created before the label because Qt stacks later siblings on top, and the label is
         // meant to lie above it.
         new Wasserzeichen(1.35, QSizeF(0.22, 0.18), raum.get());
         auto* text = new QLabel(QStringLiteral("Inhalt über dem Wasserzeichen"), raum.get());
         text->move(20, 20);
         text->setFont(Schriften::system(13));
         return raum;
       }},
      {"symbole", [] { return std::make_unique<Symboltafel>(); }},
      {"schriften", [] { return std::make_unique<Schriftprobe>(); }},
  };

  // A failed picture is reported and counted, and the loop goes on, so one run names all failures.
  int fehler = 0;
  for (const auto& [name, baue] : muster) {
    for (Erscheinung e : {Erscheinung::hell, Erscheinung::dunkel}) {
      auto w = baue();
      const auto png = Abbildner::png(*w, e, 2);
      const QString datei =
          ordner.filePath(QString::fromLatin1(name) + QStringLiteral("-") + QString::fromLatin1(Erscheinungen::name(e).data()) + QStringLiteral(".png"));
      QFile f(datei);
      // The order matters: without a picture the file is not opened, so no empty file is left
      // behind and an existing one is not truncated. A short write counts as a failure as well.
      if (!png || !f.open(QIODevice::WriteOnly) || f.write(*png) != png->size()) {
        std::fprintf(stderr, "✘ %s\n", qPrintable(datei));
        ++fehler;
      }
    }
  }
  return fehler ? 1 : 0;
}
