#include "QuenlarConverter/fenster/einsortieren/Einsortierblatt.h"

#include <QDir>
#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "ConverterKern/ablage/Einpflegen.h"
#include "ConverterKern/ablage/Ersetzen.h"
#include "ConverterKern/allgemein/Pfad.h"
#include "QuenlarConverter/fenster/bausteine/Fensterfarben.h"
#include "QuenlarConverter/fenster/bausteine/Schaltflaeche.h"
#include "QuenlarConverter/fenster/einsortieren/Beispielrechner.h"
#include "QuenlarConverter/fenster/plattform/Ordnerdialog.h"
#include "QuenlarConverter/gemeinsam/Programmtexte.h"
#include "QuenlarConverter/modell/Ordnermerker.h"
#include "QuenlarConverter/modell/Pfadtext.h"
#include "TovraneCore/Pfadteile.h"
#include "TovraneCore/Stil/Erscheinung.h"
#include "TovraneCore/Stil/Malen.h"
#include "TovraneCore/Stil/Marke.h"
#include "TovraneCore/Stil/Schalterstil.h"
#include "TovraneCore/Stil/Schriften.h"
#include "TovraneCore/Stil/Symbol.h"
#include "TovraneCore/Stil/Tasten.h"

namespace {

using G = Schriften::Gewicht;
using A = Schriften::Art;

QString text(const std::string& s) { return QString::fromStdString(s); }

// Lengths of the sheet (logical pixels).
constexpr int aussen = 18;
constexpr int zeilenLuecke = 16, innenLuecke = 5, knopfLuecke = 8;

using Beispielrechnung::mitTilde;

// Colours resolved when painting, for the appearance of the widget.
using Farbwahl = std::function<QColor(const QWidget*)>;
QColor primaer(const QWidget* w) { return Systemfarben::text(Erscheinungen::von(w)); }
QColor leise(const QWidget* w) { return Systemfarben::textLeise(Erscheinungen::von(w)); }
// The ground of the example box: the primary text colour at 0.06 on the window.
QColor kastengrund(const QWidget* w) {
  return daruber(mitDeckkraft(Systemfarben::text(Erscheinungen::von(w)), 0.06), Farben::grund(w));
}
// Gold and red made readable on that ground.
QColor goldImKasten(const QWidget* w) { return Signalfarben::lesbarGemacht(Farben::gold(w), kastengrund(w)); }
QColor rotImKasten(const QWidget* w) {
  return Signalfarben::lesbarGemacht(Signalfarben::rot(Erscheinungen::von(w)), kastengrund(w));
}
QColor aufKopfband(const QWidget*) { return Markenfarbe::aufKopfband(); }
QColor aufKopfbandLeise(const QWidget*) { return Markenfarbe::aufKopfbandLeise(); }

// A text that paints itself: one line cut at its head (paths), one line as
// it is, or wrapped (at word boundaries, else anywhere) over as many lines
// as it needs or at most `hoechstens`, the last one cut at its end.
class Text : public QWidget {
 public:
  enum class Art { zeile, kopfGekuerzt, umbruch };

  Text(QFont schrift, Farbwahl farbe, Art art, QWidget* eltern, int hoechstens = 0)
      : QWidget(eltern), schrift_(std::move(schrift)), farbe_(std::move(farbe)), art_(art), hoechstens_(hoechstens) {
    setFont(schrift_);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // A wrapped text grows with its lines: its height comes from
    // heightForWidth, which a fixed vertical policy would cap at one line.
    QSizePolicy politik(art_ == Art::umbruch ? QSizePolicy::Preferred : QSizePolicy::Ignored,
                        art_ == Art::umbruch ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    politik.setHeightForWidth(art_ == Art::umbruch);
    setSizePolicy(politik);
  }

  void setzeText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    setAccessibleName(text);
    updateGeometry();
    update();
  }
  void setzeFarbe(Farbwahl farbe) {
    farbe_ = std::move(farbe);
    update();
  }
  const QString& text() const { return text_; }

  bool hasHeightForWidth() const override { return art_ == Art::umbruch; }
  int heightForWidth(int w) const override { return static_cast<int>(std::ceil(zeilen(w).hoehe)); }
  QSize sizeHint() const override {
    const QFontMetricsF m(schrift_);
    const int b = static_cast<int>(std::ceil(m.horizontalAdvance(text_)));
    if (art_ == Art::umbruch) {
      const int w = std::min(b, Einsortierblatt::breite - 2 * aussen);
      return QSize(w, heightForWidth(w));
    }
    return QSize(b, static_cast<int>(std::ceil(m.height())));
  }
  QSize minimumSizeHint() const override {
    const QFontMetricsF m(schrift_);
    return QSize(art_ == Art::zeile ? sizeHint().width() : 40, static_cast<int>(std::ceil(m.height())));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(schrift_);
    p.setPen(farbe_(this));
    const QFontMetricsF m(schrift_);
    if (art_ != Art::umbruch) {
      const QString zeile = art_ == Art::kopfGekuerzt ? m.elidedText(text_, Qt::ElideLeft, width()) : text_;
      Malen::schreibe(p, QPointF(0, (height() - m.height()) / 2 + m.ascent()), zeile);
      return;
    }
    const Umbruch u = zeilen(width());
    for (size_t i = 0; i < u.texte.size(); ++i)
      Malen::schreibe(p, QPointF(0, static_cast<double>(i) * m.lineSpacing() + m.ascent()), u.texte[i]);
  }

 private:
  struct Umbruch {
    std::vector<QString> texte;
    double hoehe = 0;
  };

  Umbruch zeilen(int breite) const {
    Umbruch u;
    const QFontMetricsF m(schrift_);
    if (text_.isEmpty() || breite <= 0) {
      u.hoehe = m.height();
      return u;
    }
    QTextLayout satz(text_, schrift_);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    satz.setTextOption(option);
    satz.beginLayout();
    for (;;) {
      QTextLine zeile = satz.createLine();
      if (!zeile.isValid()) break;
      zeile.setLineWidth(breite);
      QString stueck = text_.mid(zeile.textStart(), zeile.textLength());
      if (hoechstens_ > 0 && static_cast<int>(u.texte.size()) == hoechstens_ - 1 &&
          zeile.textStart() + zeile.textLength() < text_.size()) {
        // The last line allowed takes the rest, cut at its end.
        stueck = m.elidedText(text_.mid(zeile.textStart()), Qt::ElideRight, breite);
        u.texte.push_back(stueck);
        break;
      }
      while (stueck.endsWith(QLatin1Char(' ')) || stueck.endsWith(QLatin1Char('\n'))) stueck.chop(1);
      u.texte.push_back(stueck);
    }
    satz.endLayout();
    const double n = static_cast<double>(std::max<size_t>(u.texte.size(), 1));
    u.hoehe = (n - 1) * m.lineSpacing() + m.height();
    return u;
  }

  QFont schrift_;
  Farbwahl farbe_;
  Art art_;
  int hoechstens_;
  QString text_;
};

// A thin line across the sheet.
class Trenner : public QWidget {
 public:
  explicit Trenner(QWidget* eltern) : QWidget(eltern) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), mitDeckkraft(Systemfarben::text(Erscheinungen::von(this)), 0.12));
  }
};

// A widget that paints a background of its own behind its children.
class Flaeche : public QWidget {
 public:
  Flaeche(std::function<void(QPainter&, const QWidget&)> male, QWidget* eltern)
      : QWidget(eltern), male_(std::move(male)) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    male_(p, *this);
  }

 private:
  std::function<void(QPainter&, const QWidget&)> male_;
};

// A pictogram beside a line of text of `schriftgroesse`.
class Zeichen : public QWidget {
 public:
  Zeichen(std::string name, double schriftgroesse, Farbwahl farbe, QWidget* eltern)
      : QWidget(eltern), name_(std::move(name)), farbe_(std::move(farbe)) {
    const int s = static_cast<int>(std::ceil(Symbol::seite(schriftgroesse)));
    setFixedSize(s, s);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    Symbol::male(p, QRectF(rect()), name_, farbe_(this), G::fett);
  }

 private:
  std::string name_;
  Farbwahl farbe_;
};

QVBoxLayout* stapel(QWidget* w, int luecke, int umher = 0) {
  auto* l = new QVBoxLayout(w);
  l->setSpacing(luecke);
  l->setContentsMargins(umher, umher, umher, umher);
  return l;
}

// The window's own small button (Return belongs to the done button,
// wherever the focus is: Schaltflaeche leaves it to the sheet).
Schaltflaeche* kleinerKnopf(const QString& text, const char* name, QWidget* eltern) {
  auto* k = new Schaltflaeche(text, Schaltflaeche::Art::schlicht, Schaltflaeche::Groesse::klein, {}, eltern);
  k->setObjectName(QLatin1String(name));
  return k;
}

Schalterstil* schalter(const QString& text, const char* name, QWidget* eltern) {
  auto* s = new Schalterstil(text, eltern);
  s->setObjectName(QLatin1String(name));
  s->setFont(Schriften::system(12, G::mittel));
  s->setAccessibleName(text);
  return s;
}

Text* ueberschrift(const QString& text, QWidget* eltern) {
  auto* t = new Text(Schriften::system(11, G::halbfett), primaer, Text::Art::zeile, eltern);
  t->setzeText(text);
  return t;
}

Text* hinweis(double groesse, QWidget* eltern, const char* name = nullptr) {
  auto* t = new Text(Schriften::system(groesse), leise, Text::Art::umbruch, eltern);
  if (name) t->setObjectName(QLatin1String(name));
  return t;
}

// The height `l` wants at the sheet's width.
int hoeheBeiBreite(const QLayout& l) {
  return l.hasHeightForWidth() ? l.totalHeightForWidth(Einsortierblatt::breite) : l.totalSizeHint().height();
}

// The window a sheet opens over, or none (a picture).
const QWidget* fensterUnter(const QWidget& blatt) {
  return blatt.parentWidget() ? blatt.parentWidget()->window() : nullptr;
}

// The settings rows between the header band and the bottom bar: as high as
// the rows want to be, and scrolling when the sheet is made lower than that
// (the bottom bar with its done button stays in view). Painted by the sheet
// beneath: the watermark shows through.
class Rolle : public QScrollArea {
 public:
  Rolle(QWidget* inhalt, QWidget* eltern) : QScrollArea(eltern) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    setWidget(inhalt);
    setFocusPolicy(Qt::NoFocus);
    inhalt->setAutoFillBackground(false);  // setWidget turned it on
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
  }

  // The rows' height at the sheet's width.
  int volleHoehe() const { return hoeheBeiBreite(*widget()->layout()); }
  QSize sizeHint() const override { return QSize(Einsortierblatt::breite, volleHoehe()); }
  QSize minimumSizeHint() const override { return QSize(0, 0); }
};

// A row of the settings: a widget of its own.
QWidget* zeile(QVBoxLayout* stapelung, const char* name) {
  auto* w = new QWidget(stapelung->parentWidget());
  w->setObjectName(QLatin1String(name));
  stapelung->addWidget(w);
  return w;
}

// A folder line: the path, a gap of at least 8, then the buttons.
QHBoxLayout* ordnerlinie(QWidget* eltern, Text*& pfad, const char* pfadname) {
  auto* l = new QHBoxLayout;
  l->setSpacing(knopfLuecke);
  pfad = new Text(Schriften::system(11, G::normal, A::festbreit), primaer, Text::Art::kopfGekuerzt, eltern);
  pfad->setObjectName(QLatin1String(pfadname));
  l->addWidget(pfad, 1);
  return l;
}

}  // namespace

// The parts of the sheet that change with the model.
struct Einsortierblatt::Teile {
  // Inbox row.
  Text* eingangPfad = nullptr;
  Schaltflaeche* eingangLoeschen = nullptr;
  Schaltflaeche* eingangWaehlen = nullptr;
  QWidget* leerenTeil = nullptr;
  Schalterstil* leeren = nullptr;
  Text* leerenHinweis = nullptr;
  // Filing switch.
  Schalterstil* einpflegen = nullptr;
  // Only while filing.
  QWidget* ordnerzeile = nullptr;
  Text* ordnerPfad = nullptr;
  Schaltflaeche* ordnerWaehlen = nullptr;
  QWidget* ersetzenzeile = nullptr;
  Schalterstil* ersetzen = nullptr;
  Text* ersetzenHinweis = nullptr;
  QWidget* musterzeile = nullptr;
  QLineEdit* muster = nullptr;
  QWidget* vorschauzeile = nullptr;
  Text* beispiel = nullptr;
  Text* ablehnung = nullptr;
  QWidget* warnbox = nullptr;
  Text* warnung = nullptr;
  // The settings rows, scrolling when the sheet is lower than they are.
  Rolle* rolle = nullptr;
  // Bottom bar.
  Schaltflaeche* fertig = nullptr;
  // What the warning box shows now.
  std::optional<QString> warnungstext;
  // Works out the example and the warning.
  Beispielrechner* rechner = nullptr;
};

Einsortierblatt::Einsortierblatt(Modell& modell, QWidget* eltern)
    : QDialog(eltern), modell_(&modell), t_(std::make_unique<Teile>()) {
  // Window-modal over the main window; QDialog centres itself over it.
  setWindowModality(Qt::WindowModal);
  setWindowTitle(text(QuenlarConverter::lok("blatt.titel")));
  setFont(Schriften::system(13));
  // A window of its own: the appearance and palette of the window it opens
  // over (the pattern field's focus frame in the window's gold, not blue).
  Erscheinungen::setze(this, Erscheinungen::von(eltern));
  waehler_ = std::make_shared<Ordnerdialog>(this);
  baue();
  t_->rechner = new Beispielrechner(this);
  connect(t_->rechner, &Beispielrechner::beantwortet, this, &Einsortierblatt::zeigeAntwort);

  connect(&modell, &QObject::destroyed, this, &QDialog::reject);
  for (auto signal :
       {&Modell::eingangsordnerGeaendert, &Modell::eingangLeerenGeaendert, &Modell::erledigtOrdnerGeaendert,
        &Modell::einpflegenGeaendert, &Modell::einpflegenOrdnerGeaendert, &Modell::ersetzenGeaendert,
        &Modell::musterGeaendert, &Modell::zielIDGeaendert})
    connect(&modell, signal, this, &Einsortierblatt::aktualisiere);
  // The list only feeds the example (a dry run appends to it file by file:
  // the collection folder is not read again for each).
  connect(&modell, &Modell::postenGeaendert, this, &Einsortierblatt::frageBeispiel);
  connect(&modell, &Modell::postenAngehaengt, this, &Einsortierblatt::frageBeispiel);
  aktualisiere();
}

Einsortierblatt::~Einsortierblatt() = default;

void Einsortierblatt::setzeWaehler(std::shared_ptr<Waehler> waehler) {
  waehler_ = waehler ? std::move(waehler) : std::make_shared<Ordnerdialog>(this);
}

// ---- Building ----------------------------------------------------------------

void Einsortierblatt::baue() {
  auto* wasser = new Wasserzeichen(1.35, QSizeF(0.28, 0.24), this);
  wasser->lower();

  auto* ganz = stapel(this, 0);
  baueKopf(ganz);
  ganz->addWidget(new Trenner(this));

  auto* einstellungen = new QWidget;
  auto* e = stapel(einstellungen, zeilenLuecke, aussen);
  baueEingang(zeile(e, "eingangszeile"));
  e->addWidget(new Trenner(einstellungen));
  baueSchalter(zeile(e, "schalterzeile"));
  baueSammlung(t_->ordnerzeile = zeile(e, "ordnerzeile"));
  baueErsetzen(t_->ersetzenzeile = zeile(e, "ersetzenzeile"));
  baueMuster(t_->musterzeile = zeile(e, "musterzeile"));
  baueVorschau(t_->vorschauzeile = zeile(e, "vorschauzeile"));
  baueWarnung(einstellungen);
  e->addWidget(t_->warnbox);

  t_->rolle = new Rolle(einstellungen, this);
  t_->rolle->setObjectName(QStringLiteral("einstellungen"));
  ganz->addWidget(t_->rolle, 1);
  ganz->addWidget(new Trenner(this));
  ganz->addLayout(baueFuss());

  const Teile& t = *t_;
  const QWidget* reihe[] = {t.eingangLoeschen, t.eingangWaehlen, t.leeren, t.einpflegen,
                            t.ordnerWaehlen,   t.ersetzen,       t.muster, t.fertig};
  for (size_t i = 1; i < std::size(reihe); ++i)
    setTabOrder(const_cast<QWidget*>(reihe[i - 1]), const_cast<QWidget*>(reihe[i]));
}

// Header band.
void Einsortierblatt::baueKopf(QVBoxLayout* ganz) {
  auto* kopf = new Flaeche([](QPainter& p, const QWidget& w) { p.fillRect(w.rect(), Markenfarbe::kopfband()); }, this);
  auto* l = new QHBoxLayout(kopf);
  l->setContentsMargins(aussen, 13, aussen, 13);
  l->setSpacing(12);
  l->addWidget(new Marke(26, kopf), 0, Qt::AlignVCenter);
  auto* texte = new QVBoxLayout;
  texte->setSpacing(1);
  auto* titel = new Text(Schriften::system(14, G::halbfett), aufKopfband, Text::Art::zeile, kopf);
  titel->setzeText(text(QuenlarConverter::lok("blatt.titel")));
  auto* unter = new Text(Schriften::system(11), aufKopfbandLeise, Text::Art::zeile, kopf);
  unter->setzeText(text(QuenlarConverter::lok("blatt.untertitel")));
  texte->addWidget(titel);
  texte->addWidget(unter);
  l->addLayout(texte, 1);
  ganz->addWidget(kopf);
}

// Inbox row.
void Einsortierblatt::baueEingang(QWidget* w) {
  Teile& t = *t_;
  auto* l = stapel(w, innenLuecke);
  l->addWidget(ueberschrift(text(QuenlarConverter::lok("blatt.eingang")), w));
  auto* linie = ordnerlinie(w, t.eingangPfad, "eingangPfad");
  t.eingangLoeschen = kleinerKnopf(text(QuenlarConverter::lok("blatt.eingangLoeschen")), "eingangLoeschen", w);
  t.eingangWaehlen = kleinerKnopf(text(QuenlarConverter::lok("blatt.ordnerWaehlen")), "eingangWaehlen", w);
  linie->addWidget(t.eingangLoeschen);
  linie->addWidget(t.eingangWaehlen);
  l->addLayout(linie);
  auto* h = hinweis(10, w);
  h->setzeText(text(QuenlarConverter::lok("blatt.eingangHinweis")));
  l->addWidget(h);
  t.leerenTeil = new QWidget(w);
  auto* ll = stapel(t.leerenTeil, innenLuecke);
  t.leeren = schalter(text(QuenlarConverter::lok("blatt.leeren")), "leeren", t.leerenTeil);
  t.leerenHinweis = hinweis(10, t.leerenTeil, "leerenHinweis");
  ll->addWidget(t.leeren);
  ll->addWidget(t.leerenHinweis);
  l->addWidget(t.leerenTeil);

  connect(t.eingangLoeschen, &QAbstractButton::clicked, this, [this] {
    // The button goes with the inbox: the focus moves on to its neighbour.
    const bool hatteFokus = t_->eingangLoeschen->hasFocus();
    if (modell_) modell_->setzeEingangsordner(std::nullopt);
    if (hatteFokus) t_->eingangWaehlen->setFocus(Qt::OtherFocusReason);
  });
  connect(t.eingangWaehlen, &QAbstractButton::clicked, this, &Einsortierblatt::waehleEingang);
  connect(t.leeren, &QAbstractButton::toggled, this, [this](bool an) {
    if (modell_ && modell_->eingangLeeren() != an) modell_->setzeEingangLeeren(an);
  });
}

// Filing switch.
void Einsortierblatt::baueSchalter(QWidget* w) {
  auto* l = stapel(w, innenLuecke);
  t_->einpflegen = schalter(text(QuenlarConverter::lok("blatt.schalter")), "einpflegen", w);
  auto* h = hinweis(11, w);
  h->setzeText(text(QuenlarConverter::lok("blatt.hinweis")));
  l->addWidget(t_->einpflegen);
  l->addWidget(h);
  connect(t_->einpflegen, &QAbstractButton::toggled, this, [this](bool an) {
    if (modell_ && modell_->einpflegen() != an) modell_->setzeEinpflegen(an);
  });
}

// Collection row.
void Einsortierblatt::baueSammlung(QWidget* w) {
  auto* l = stapel(w, innenLuecke);
  l->addWidget(ueberschrift(text(QuenlarConverter::lok("blatt.wohin")), w));
  auto* linie = ordnerlinie(w, t_->ordnerPfad, "ordnerPfad");
  t_->ordnerWaehlen = kleinerKnopf(text(QuenlarConverter::lok("blatt.ordnerWaehlen")), "ordnerWaehlen", w);
  linie->addWidget(t_->ordnerWaehlen);
  l->addLayout(linie);
  connect(t_->ordnerWaehlen, &QAbstractButton::clicked, this, &Einsortierblatt::waehleOrdner);
}

// Replace row.
void Einsortierblatt::baueErsetzen(QWidget* w) {
  auto* l = stapel(w, innenLuecke);
  t_->ersetzen = schalter(text(QuenlarConverter::lok("blatt.ersetzen")), "ersetzen", w);
  t_->ersetzenHinweis = hinweis(10, w, "ersetzenHinweis");
  l->addWidget(t_->ersetzen);
  l->addWidget(t_->ersetzenHinweis);
  connect(t_->ersetzen, &QAbstractButton::toggled, this, [this](bool an) {
    if (modell_ && modell_->ersetzen() != an) modell_->setzeErsetzen(an);
  });
}

// Pattern row: the field, the placeholders and their legend.
void Einsortierblatt::baueMuster(QWidget* w) {
  auto* l = stapel(w, innenLuecke);
  l->addWidget(ueberschrift(text(QuenlarConverter::lok("blatt.muster")), w));
  QLineEdit* muster = t_->muster = new QLineEdit(w);
  muster->setObjectName(QStringLiteral("muster"));
  muster->setFont(Schriften::system(11, G::normal, A::festbreit));
  muster->setPlaceholderText(QString());
  muster->setAccessibleName(text(QuenlarConverter::lok("blatt.muster")));
  l->addWidget(muster);
  QStringList namen, legende;
  for (const Einpflegen::Platzhalter& p : Einpflegen::platzhalter()) {
    namen << QString::fromStdString(p.name);
    legende << QString::fromStdString(p.name) + QLatin1Char(' ') + QString::fromStdString(p.was);
  }
  auto* platz = new Text(Schriften::system(10, G::normal, A::festbreit), leise, Text::Art::umbruch, w);
  platz->setzeText(namen.join(QStringLiteral("  ")));
  auto* erklaerung = hinweis(10, w);
  erklaerung->setzeText(legende.join(QStringLiteral(" · ")));
  l->addWidget(platz);
  l->addWidget(erklaerung);
  connect(muster, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (modell_) modell_->setzeMuster(text);
  });
}

// Example row.
void Einsortierblatt::baueVorschau(QWidget* w) {
  auto* l = stapel(w, innenLuecke);
  l->addWidget(ueberschrift(text(QuenlarConverter::lok("blatt.vorschau")), w));
  auto* kasten = new Flaeche(
      [](QPainter& p, const QWidget& w) { Malen::fuelleRund(p, QRectF(w.rect()), 6, kastengrund(&w)); }, w);
  auto* kl = stapel(kasten, 0);
  kl->setContentsMargins(9, 7, 9, 7);
  t_->beispiel = new Text(Schriften::system(11, G::normal, A::festbreit), goldImKasten, Text::Art::umbruch, kasten, 2);
  t_->beispiel->setObjectName(QStringLiteral("beispiel"));
  kl->addWidget(t_->beispiel);
  // In its place, the refusal of a pattern that names no file, whole.
  t_->ablehnung = new Text(Schriften::system(11, G::mittel), rotImKasten, Text::Art::umbruch, kasten);
  t_->ablehnung->setObjectName(QStringLiteral("ablehnung"));
  t_->ablehnung->hide();
  kl->addWidget(t_->ablehnung);
  l->addWidget(kasten);
}

// Warning box (hidden until the first answer).
void Einsortierblatt::baueWarnung(QWidget* eltern) {
  QWidget* box = t_->warnbox = new Flaeche(
      [](QPainter& p, const QWidget& w) {
        Malen::fuelleRund(p, QRectF(w.rect()), 6, mitDeckkraft(Signalfarben::orange(Erscheinungen::von(&w)), 0.12));
      },
      eltern);
  box->setObjectName(QStringLiteral("warnbox"));
  box->hide();
  auto* l = new QHBoxLayout(box);
  l->setContentsMargins(10, 10, 10, 10);
  l->setSpacing(8);
  l->addWidget(new Zeichen(
                   "exclamationmark.triangle.fill", 11,
                   [](const QWidget* w) { return Signalfarben::orange(Erscheinungen::von(w)); }, box),
               0, Qt::AlignTop);
  t_->warnung = new Text(Schriften::system(11), primaer, Text::Art::umbruch, box);
  t_->warnung->setObjectName(QStringLiteral("warnung"));
  l->addWidget(t_->warnung, 1);
}

// Bottom bar: the done button at the trailing end.
QHBoxLayout* Einsortierblatt::baueFuss() {
  auto* unten = new QHBoxLayout;
  unten->setContentsMargins(aussen, 11, aussen, 11);
  unten->addStretch(1);
  // The sheet's default action, in the window's prominent gold.
  t_->fertig = new Schaltflaeche(text(QuenlarConverter::lok("knopf.fertig")), Schaltflaeche::Art::vorrang,
                                 Schaltflaeche::Groesse::normal, {}, this);
  t_->fertig->setObjectName(QStringLiteral("fertig"));
  connect(t_->fertig, &QAbstractButton::clicked, this, &QDialog::accept);
  unten->addWidget(t_->fertig);
  return unten;
}

void Einsortierblatt::keyPressEvent(QKeyEvent* taste) {
  // Return and Enter come here from any control of the sheet (none takes
  // them; the pattern field lets them through): the done button.
  if (Tasten::gehoertDemFenster(*taste) && Tasten::umschalter(*taste) == Qt::NoModifier) {
    t_->fertig->click();
    return;
  }
  QDialog::keyPressEvent(taste);
}

// ---- Following the model -----------------------------------------------------

void Einsortierblatt::aktualisiere() {
  if (!modell_) return;
  const Modell& m = *modell_;
  Teile& t = *t_;

  // Inbox.
  const bool mitEingang = m.eingangsordner().has_value();
  t.eingangPfad->setzeText(mitEingang ? mitTilde(*m.eingangsordner())
                                      : text(QuenlarConverter::lok("blatt.keinEingang")));
  t.eingangPfad->setzeFarbe(mitEingang ? Farbwahl(primaer) : Farbwahl(leise));
  t.eingangLoeschen->setVisible(mitEingang);
  t.leerenTeil->setVisible(mitEingang);
  {
    const QSignalBlocker halt(t.leeren);
    t.leeren->setChecked(m.eingangLeeren());
  }
  t.leerenHinweis->setVisible(mitEingang && m.eingangLeeren());
  if (m.eingangLeeren()) {
    const std::optional<QString> erledigt = m.erledigtOrdner() ? m.erledigtOrdner() : m.erledigtVorgabe();
    const std::string name = erledigt ? Pfadteile::name(Pfadtext::roh(*erledigt)) : std::string();
    t.leerenHinweis->setzeText(text(QuenlarConverter::lok("blatt.leerenHinweis", Pfadtext::text(name).toStdString())));
  }

  // Filing.
  {
    const QSignalBlocker halt(t.einpflegen);
    t.einpflegen->setChecked(m.einpflegen());
  }
  const bool pflegen = m.einpflegen();
  t.ordnerzeile->setVisible(pflegen);
  t.ersetzenzeile->setVisible(pflegen);
  t.musterzeile->setVisible(pflegen && !m.ersetzen());
  t.vorschauzeile->setVisible(pflegen && !m.ersetzen());

  const bool mitOrdner = m.einpflegenOrdner().has_value();
  t.ordnerPfad->setzeText(mitOrdner ? mitTilde(*m.einpflegenOrdner())
                                    : text(QuenlarConverter::lok("blatt.keinOrdner")));
  t.ordnerPfad->setzeFarbe(mitOrdner ? Farbwahl(primaer) : Farbwahl(leise));

  {
    const QSignalBlocker halt(t.ersetzen);
    t.ersetzen->setChecked(m.ersetzen());
  }
  t.ersetzenHinweis->setVisible(m.ersetzen());
  if (m.ersetzen()) {
    // Where a run puts the originals: beside the library as the run takes
    // it, with its links resolved (a library chosen through a link has
    // another parent than the folder it names).
    const std::string sammlung = Pfadtext::roh(m.einpflegenOrdner().value_or(QString()));
    const std::string sicherung = Ersetzen::sicherungswurzel(sammlung.empty() ? sammlung : Pfad::aufgeloest(sammlung),
                                                             m.einstellungen().zielAnzeige());
    t.ersetzenHinweis->setzeText(text(QuenlarConverter::lok("blatt.ersetzenHinweis", sicherung)));
  }

  // The field keeps its cursor while the user types; the example and the
  // warning (read afresh from the disk) come from the worker.
  if (t.muster->text() != m.muster()) t.muster->setText(m.muster());
  frageBeispiel();
  passeHoeheAn();
}

void Einsortierblatt::frageBeispiel() {
  if (!modell_) return;
  const Modell& m = *modell_;
  Beispielfrage f{.muster = Pfadtext::roh(m.muster()), .ziel = m.ziel().name};
  if (m.einpflegenOrdner()) {
    f.sammlung = Pfadtext::roh(*m.einpflegenOrdner());
    for (const Auftrag::Posten& p : m.posten()) {
      if (p.absicht != Auftrag::Absicht::umrechnen || !p.ergebnisPfad) continue;
      f.erster = p;
      break;
    }
    f.warnen = m.einpflegen();
    for (const QString& o : Ordnermerker::medienordner()) f.medienordner.push_back(Pfadtext::roh(o));
  }
  t_->rechner->frage(std::move(f));
}

void Einsortierblatt::zeigeAntwort(const Beispielantwort& a) {
  Teile& t = *t_;
  (a.abgelehnt ? t.ablehnung : t.beispiel)->setzeText(a.beispiel);
  t.beispiel->setVisible(!a.abgelehnt);
  t.ablehnung->setVisible(a.abgelehnt);
  t.muster->setAccessibleDescription(modell_ ? modell_->musterFehler().value_or(QString()) : QString());
  t.warnungstext = a.warnung;
  t.warnbox->setVisible(t.warnungstext.has_value());
  t.warnung->setzeText(t.warnungstext.value_or(QString()));
  passeHoeheAn();
}

bool Einsortierblatt::rechnet() const { return t_->rechner->rechnet(); }

void Einsortierblatt::passeHoeheAn() {
  // Rows shown or hidden while the sheet is not on screen reach the outer
  // layouts only through posted events: drop every cached size now, so the
  // height fits at once (also for a sheet drawn without being shown).
  for (QWidget* w : findChildren<QWidget*>()) {
    w->updateGeometry();
    if (w->layout()) w->layout()->invalidate();
  }
  QLayout* l = layout();
  l->invalidate();
  const int voll = hoeheBeiBreite(*l);
  const int hoehe = std::min(voll, hoechstens());
  const bool anders = hoehe != height();
  // Rows that fit at the sheet's width get no scroll bar: one shown while
  // the sheet was still lower would narrow them by its width, wrap a line
  // more and so keep itself.
  t_->rolle->setVerticalScrollBarPolicy(voll <= hoehe ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
  setFixedSize(breite, hoehe);
  l->activate();
  if (anders) legeUeberFenster();
}

// Never higher than the window it opens over, nor than the room its screen
// leaves (less the window manager's frame); without a window (a picture)
// as high as its rows.
int Einsortierblatt::hoechstens() const {
  const QWidget* eltern = fensterUnter(*this);
  if (!eltern) return std::numeric_limits<int>::max();
  int h = eltern->height();
  if (const QScreen* schirm = eltern->screen()) {
    const int rahmen = isVisible() ? frameGeometry().height() - height() : 0;
    h = std::min(h, schirm->availableGeometry().height() - rahmen);
  }
  return std::max(h, kopfUndFuss());
}

// The header band, the dividers and the bottom bar: what the sheet shows
// besides the rows, whatever its height.
int Einsortierblatt::kopfUndFuss() const {
  return layout()->totalSizeHint().height() - t_->rolle->sizeHint().height();
}

// A sheet that changed its height while shown stays centred over its window
// and on its screen (it would grow from its top edge down off the screen).
void Einsortierblatt::legeUeberFenster() {
  const QWidget* eltern = fensterUnter(*this);
  if (!isVisible() || !eltern) return;
  const QSize rand = frameGeometry().size() - geometry().size();
  QRect soll(QPoint(0, 0), size() + rand);
  soll.moveCenter(eltern->frameGeometry().center());
  if (const QScreen* schirm = eltern->screen()) {
    const QRect frei = schirm->availableGeometry();
    soll.moveBottom(std::min(soll.bottom(), frei.bottom()));
    soll.moveTop(std::max(soll.top(), frei.top()));
    soll.moveRight(std::min(soll.right(), frei.right()));
    soll.moveLeft(std::max(soll.left(), frei.left()));
  }
  move(soll.topLeft());
}

QString Einsortierblatt::beispiel() const { return (t_->ablehnung->isHidden() ? t_->beispiel : t_->ablehnung)->text(); }

std::optional<QString> Einsortierblatt::musterFehler() const {
  if (!modell_) return std::nullopt;
  return modell_->musterFehler();
}

std::optional<QString> Einsortierblatt::warnung() const { return t_->warnungstext; }

// ---- Folder choosers ---------------------------------------------------------

// The panel opens at the folder set now (else the home folder); only a
// chosen folder changes the model (the sheet may outlive the model while
// the panel is open).
void Einsortierblatt::waehle(const std::optional<QString>& jetzt, const QString& frage,
                             void (Modell::*setze)(const std::optional<QString>&)) {
  if (!modell_ || !waehler_) return;
  const Waehler::Ordnerfrage f{jetzt.value_or(QDir::homePath()), text(QuenlarConverter::lok("blatt.waehlen")), frage};
  const std::optional<QString> ordner = waehler_->waehleOrdner(f);
  if (ordner && modell_) (modell_.data()->*setze)(ordner);
}

void Einsortierblatt::waehleEingang() {
  if (modell_)
    waehle(modell_->eingangsordner(), text(QuenlarConverter::lok("blatt.eingangFrage")), &Modell::setzeEingangsordner);
}

void Einsortierblatt::waehleOrdner() {
  if (modell_)
    waehle(modell_->einpflegenOrdner(), text(QuenlarConverter::lok("blatt.wohinFrage")),
           &Modell::setzeEinpflegenOrdner);
}

// ---- Events ------------------------------------------------------------------

void Einsortierblatt::showEvent(QShowEvent* ereignis) {
  // The folders may have changed on disk since the sheet was last shown.
  aktualisiere();
  QDialog::showEvent(ereignis);
}

void Einsortierblatt::changeEvent(QEvent* ereignis) {
  if (ereignis->type() == QEvent::ActivationChange && isActiveWindow()) aktualisiere();
  QDialog::changeEvent(ereignis);
}

void Einsortierblatt::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Farben::grund(this));
}
