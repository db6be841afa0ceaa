#include "QuenlarConverter/fenster/Hauptfenster.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCloseEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>
#include <QToolTip>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "QuenlarConverter/fenster/Ablagefeld.h"
#include "QuenlarConverter/fenster/Auswahlzeile.h"
#include "QuenlarConverter/fenster/bausteine/Auftritt.h"
#include "QuenlarConverter/fenster/bausteine/Bewegung.h"
#include "QuenlarConverter/fenster/karten/Ergebnisliste.h"
#include "QuenlarConverter/fenster/bausteine/Fensterfarben.h"
#include "QuenlarConverter/fenster/bausteine/Schaltflaeche.h"
#include "QuenlarConverter/fenster/feier/FertigBild.h"
#include "QuenlarConverter/fenster/Fusszeile.h"
#include "QuenlarConverter/fenster/Kopfzeile.h"
#include "QuenlarConverter/fenster/bausteine/Taktgeber.h"
#include "QuenlarConverter/fenster/bausteine/Vorlage.h"
#include "QuenlarConverter/fenster/plattform/Dateiwaehler.h"
#include "TovraneCore/Stil/Marke.h"
#include "TovraneCore/Stil/Schriften.h"
#include "TovraneCore/Stil/Tasten.h"

namespace {

// A hairline between the parts of the window.
class Trennlinie : public QWidget {
 public:
  explicit Trennlinie(QWidget* eltern) : QWidget(eltern) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), mitDeckkraft(Farbsatz::von(this).text, 0.1));
  }
};

// The completion screen's ground: the window background over the whole
// content area, so that nothing of the list shows through.
class Deckblatt : public QWidget {
 public:
  explicit Deckblatt(QWidget* eltern) : QWidget(eltern) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Farbsatz::von(this).grund);
  }
};

// Brings `w` from `von` to `zu` (0: gone, 1: there) over 0.3 s (ease in
// and out) on the window's clock: it fades and scales from 0.98 about its
// centre together (Auftritt.h); then runs `danach`. At once while drawn into
// a picture.
void blende(QWidget* w, double von, double zu, std::function<void()> danach = {}) {
  if (Vorlage::zeichnet(w)) {
    w->setGraphicsEffect(nullptr);
    if (danach) danach();
    return;
  }
  auto* effekt = new Auftritt(0.98, w);
  effekt->setzeStand(von);
  w->setGraphicsEffect(effekt);
  Taktgeber& takt = Taktgeber::instanz();
  const double beginn = takt.jetzt();
  const Kurve kurve = Kurve::einUndAus(0.3);
  QPointer<QWidget> ziel(w);
  takt.melde(
      [ziel, von, zu, beginn, kurve, danach](double jetzt) {
        if (!ziel) return false;
        const double t = jetzt - beginn;
        const bool ende = t >= kurve.ende() || Vorlage::zeichnet(ziel);
        if (auto* e = qobject_cast<Auftritt*>(ziel->graphicsEffect()))
          e->setzeStand(ende ? zu : von + (zu - von) * kurve.bei(t));
        if (!ende) return true;
        if (zu >= 1) ziel->setGraphicsEffect(nullptr);
        if (danach) danach();
        return false;
      },
      w);
}

}  // namespace

Hauptfenster::Hauptfenster(Postenliste vorgabe, std::optional<QString> eingang, std::optional<Modell::Abschluss> abschluss,
                           std::optional<Feier> feier, std::optional<LaufVorgabe> laufVorgabe,
                           std::optional<QString> titel, QWidget* eltern)
    : QWidget(eltern) {
  modell_ = new Modell(std::move(vorgabe), std::move(eingang), this);
  modell_->setzeWaehler(std::make_shared<Dateiwaehler>(this));
  if (titel) modell_->setzeTitel(*titel);
  modell_->setzeAbschluss(abschluss);
  modell_->setzeFeier(feier);
  if (laufVorgabe) {
    // A fixed running state for display: nothing is started. The total is
    // the items a run of this list would convert (never fewer than those
    // shown done or in work), so that the counter never reads "2 of 1".
    Kennungen beide = laufVorgabe->fertig;
    beide.insert(laufVorgabe->inArbeit.begin(), laufVorgabe->inArbeit.end());
    const auto umzurechnen = std::count_if(modell_->posten().begin(), modell_->posten().end(),
                                           [](const Auftrag::Posten& p) { return p.absicht == Auftrag::Absicht::umrechnen; });
    modell_->setzeLaeuft(true);
    modell_->setzeVorbereiten(false);
    modell_->setzeInArbeit(laufVorgabe->inArbeit);
    modell_->setzeFertig(laufVorgabe->fertig);
    modell_->setzeTeilfortschritt(laufVorgabe->teil);
    modell_->setzeFortschritt(laufVorgabe->gesamt);
    modell_->setzeLaufBeginn(
        QDateTime::currentDateTime().addMSecs(-static_cast<qint64>(laufVorgabe->sekunden * 1000)));
    modell_->setzeLaufGesamt(static_cast<int>(std::max<size_t>(static_cast<size_t>(umzurechnen), beide.size())));
  }

  setAcceptDrops(true);
  setWindowTitle(Kopfzeile::titeltext());
  // Tooltips in the window's colours and font, not the platform's yellow.
  {
    const Farbsatz& farben = Farbsatz::von(this);
    QPalette tipp = QToolTip::palette();
    tipp.setColor(QPalette::ToolTipBase, farben.kartengrund);
    tipp.setColor(QPalette::ToolTipText, daruber(farben.text, farben.kartengrund));
    QToolTip::setPalette(tipp);
    QToolTip::setFont(Schriften::system(11));
  }
  setMinimumSize(mindestBreite, mindestHoehe);

  wasserzeichen_ = new Wasserzeichen(1.35, QSizeF(0.22, 0.18), this);
  auto* spalte = new QVBoxLayout(this);
  spalte->setContentsMargins(0, 0, 0, 0);
  spalte->setSpacing(0);
  kopfzeile_ = new Kopfzeile(this);
  spalte->addWidget(kopfzeile_);

  bereich_ = new QStackedWidget(this);
  Modell* m = modell_;
  ablagefeld_ = new Ablagefeld([m] { m->waehleQuellen(); }, [m] { m->nimmEingang(); }, bereich_);
  bereich_->addWidget(ablagefeld_);
  liste_ = new QWidget(bereich_);
  auto* listenspalte = new QVBoxLayout(liste_);
  listenspalte->setContentsMargins(0, 0, 0, 0);
  listenspalte->setSpacing(0);
  auswahlzeile_ = new Auswahlzeile([m] { m->waehleQuellen(); }, liste_);
  listenspalte->addWidget(auswahlzeile_);
  listenspalte->addWidget(new Trennlinie(liste_));
  ergebnisliste_ = new Ergebnisliste(liste_);
  listenspalte->addWidget(ergebnisliste_, 1);
  bereich_->addWidget(liste_);
  spalte->addWidget(bereich_, 1);

  spalte->addWidget(new Trennlinie(this));
  fusszeile_ = new Fusszeile(*modell_, this);
  spalte->addWidget(fusszeile_);

  verbinde();
  if (modell_->feier()) {
    // Shown from the start, without coming in.
    zeigeFeier();
    if (deckel_) deckel_->setGraphicsEffect(nullptr);
  }
}

Hauptfenster::~Hauptfenster() {
  // The model goes first, while every view it may still tell is there.
  if (modell_ && modell_->parent() == this) delete modell_.data();
}

void Hauptfenster::verbinde() {
  Modell& m = *modell_;
  ergebnisliste_->setzeLauf(&m.inArbeit(), &m.fertig(), &m.teilfortschritt());
  ergebnisliste_->setzeZielHz(m.einstellungen().zielA4);
  ergebnisliste_->setzePosten(m.posten());
  auswahlzeile_->setzePosten(m.posten());
  auswahlzeile_->setzeTitel(m.titel());
  ablagefeld_->setzeTitel(m.titel());
  ablagefeld_->setzeEingang(m.eingangsordner());
  ablagefeld_->setzeAbschluss(m.abschluss());
  zeigeForm();

  connect(&m, &Modell::postenGeaendert, this, [this] {
    ergebnisliste_->setzePosten(modell_->posten());
    auswahlzeile_->setzePosten(modell_->posten());
    zeigeForm();
  });
  connect(&m, &Modell::postenAngehaengt, this, [this](int von, int bis) {
    const Postenliste& alle = modell_->posten();
    von = std::clamp(von, 0, static_cast<int>(alle.size()));
    bis = std::clamp(bis, von, static_cast<int>(alle.size()));
    const Postenliste neue(alle.begin() + von, alle.begin() + bis);
    ergebnisliste_->haengeAn(neue);
    auswahlzeile_->haengeAn(neue);
    zeigeForm();
  });
  for (auto signal : {&Modell::inArbeitGeaendert, &Modell::fertigGeaendert, &Modell::teilfortschrittGeaendert})
    connect(&m, signal, ergebnisliste_, &Ergebnisliste::laufGeaendert);
  for (auto signal : {&Modell::zielIDGeaendert, &Modell::einpflegenGeaendert, &Modell::einpflegenOrdnerGeaendert})
    connect(&m, signal, this, [this] { ergebnisliste_->setzeZielHz(modell_->einstellungen().zielA4); });
  connect(&m, &Modell::titelGeaendert, this, [this] {
    ablagefeld_->setzeTitel(modell_->titel());
    auswahlzeile_->setzeTitel(modell_->titel());
  });
  connect(&m, &Modell::eingangsordnerGeaendert, this, [this] { ablagefeld_->setzeEingang(modell_->eingangsordner()); });
  connect(&m, &Modell::abschlussGeaendert, this, [this] { ablagefeld_->setzeAbschluss(modell_->abschluss()); });
  connect(&m, &Modell::feierGeaendert, this, &Hauptfenster::zeigeFeier);
  // Choosing other sources waits for the task in progress: the buttons say so.
  const auto waehlbar = [this] {
    const bool frei = !modell_->laeuft();
    auswahlzeile_->knopf()->setEnabled(frei);
    ablagefeld_->waehlenKnopf()->setEnabled(frei);
    if (ablagefeld_->eingangKnopf()) ablagefeld_->eingangKnopf()->setEnabled(frei);
  };
  waehlbar();
  connect(&m, &Modell::laeuftGeaendert, this, waehlbar);
}

bool Hauptfenster::zeigtListe() const { return bereich_->currentWidget() == liste_; }

void Hauptfenster::zeigeForm() {
  QWidget* soll = modell_->posten().empty() ? static_cast<QWidget*>(ablagefeld_) : liste_;
  if (bereich_->currentWidget() != soll) bereich_->setCurrentWidget(soll);
}

void Hauptfenster::legeDeckelAn() {
  if (deckel_) deckel_->setGeometry(0, kopfzeile_->geometry().bottom() + 1, width(), height() - kopfzeile_->height());
}

void Hauptfenster::zeigeFeier() {
  const std::optional<Feier>& feier = modell_->feier();
  if (feier == gezeigteFeier_ && (deckel_ != nullptr) == feier.has_value()) return;
  gezeigteFeier_ = feier;
  // The screen shown so far leaves (a new record gets a new screen).
  if (deckel_) {
    QWidget* alt = deckel_;
    deckel_ = nullptr;
    fertigBild_ = nullptr;
    // Leaving, it takes no key and no click any more (the focus on its
    // button goes).
    alt->setEnabled(false);
    blende(alt, 1, 0, [alt] { alt->deleteLater(); });
  }
  if (!feier) return;
  deckel_ = new Deckblatt(this);
  auto* spalte = new QVBoxLayout(deckel_);
  spalte->setContentsMargins(0, 0, 0, 0);
  QPointer<Modell> m = modell_;
  fertigBild_ = new FertigBild(*feier, [m] {
    if (m) m->setzeFeier(std::nullopt);
  }, deckel_);
  spalte->addWidget(fertigBild_);
  legeDeckelAn();
  deckel_->show();
  deckel_->raise();
  blende(deckel_, 0, 1);
}

void Hauptfenster::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Farbsatz::von(this).grund);
}

void Hauptfenster::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  legeDeckelAn();
}

// ---------------------------------------------------------------------------
// Drops

namespace {

bool mitOrten(const QMimeData* daten) {
  if (!daten || !daten->hasUrls()) return false;
  const QList<QUrl> urls = daten->urls();
  return std::any_of(urls.begin(), urls.end(), [](const QUrl& u) { return u.isLocalFile(); });
}

}  // namespace

void Hauptfenster::setzeZiehen(bool an) {
  zieheDarueber_ = an;
  ablagefeld_->setzeAktiv(an);
}

void Hauptfenster::dragEnterEvent(QDragEnterEvent* e) {
  if (!mitOrten(e->mimeData())) {
    e->ignore();
    return;
  }
  e->acceptProposedAction();
  setzeZiehen(true);
}

void Hauptfenster::dragMoveEvent(QDragMoveEvent* e) {
  if (mitOrten(e->mimeData())) {
    e->acceptProposedAction();
  } else {
    e->ignore();
  }
}

void Hauptfenster::dragLeaveEvent(QDragLeaveEvent* e) {
  setzeZiehen(false);
  QWidget::dragLeaveEvent(e);
}

void Hauptfenster::dropEvent(QDropEvent* e) {
  setzeZiehen(false);
  const QList<QUrl> urls = e->mimeData() ? e->mimeData()->urls() : QList<QUrl>();
  if (modell_->nimmAbgelegtes(urls)) {
    e->acceptProposedAction();
  } else {
    e->ignore();
  }
}

// ---------------------------------------------------------------------------
// Keys and closing

namespace {

// A control that takes Return for itself (a text field commits its text).
bool nimmtEingabe(const QWidget* w) {
  return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
         qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w);
}

}  // namespace

void Hauptfenster::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape && modell_->feier()) {
    modell_->setzeFeier(std::nullopt);
    return;
  }
  // The completion screen has the keys while it is shown: Return and Enter
  // go on there, wherever they come from.
  if (fertigBild_ && Tasten::gehoertDemFenster(*e)) {
    fertigBild_->weiter();
    return;
  }
  // Return and Enter come here from wherever the focus is (no button takes
  // them): at rest they press the main button.
  if (Tasten::gehoertDemFenster(*e) && !deckel_ &&
      !nimmtEingabe(QApplication::focusWidget()) && fusszeile_->druckeHauptknopf())
    return;
  QWidget::keyPressEvent(e);
}

bool Hauptfenster::focusNextPrevChild(bool vor) {
  // Tab never leaves the completion screen for what lies beneath it.
  if (fertigBild_) {
    fertigBild_->wechsleFokus(vor);
    return true;
  }
  return QWidget::focusNextPrevChild(vor);
}

void Hauptfenster::closeEvent(QCloseEvent* e) {
  // A dry run or run in progress is asked to stop and the window stays,
  // saying so, until it has; then it closes.
  if (modell_ && modell_->laeuft()) {
    e->ignore();
    if (!schliesstNachLauf_) {
      schliesstNachLauf_ = true;
      connect(modell_, &Modell::laeuftGeaendert, this, [this] {
        if (modell_ && !modell_->laeuft()) QTimer::singleShot(0, this, &QWidget::close);
      });
    }
    modell_->halteAn();
    return;
  }
  // The model ends itself once a task still finishing has ended (and keeps
  // the application running until then).
  if (modell_ && modell_->parent() == this) modell_->fensterGeschlossen();
  QWidget::closeEvent(e);
}
