#include "QuenlarConverter/fenster/waehler/Wahldialog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <cerrno>
#include <utility>

#include "ConverterKern/allgemein/Pfad.h"
#include "QuenlarConverter/fenster/bausteine/Fensterfarben.h"
#include "QuenlarConverter/fenster/bausteine/Schaltflaeche.h"
#include "QuenlarConverter/fenster/bausteine/Textzeile.h"
#include "QuenlarConverter/fenster/waehler/Ordnerliste.h"
#include "QuenlarConverter/fenster/waehler/Wahlliste.h"
#include "QuenlarConverter/gemeinsam/Programmtexte.h"
#include "QuenlarConverter/modell/Pfadtext.h"
#include "TovraneCore/Pfadteile.h"
#include "TovraneCore/Stil/Erscheinung.h"
#include "TovraneCore/Stil/Schriften.h"
#include "TovraneCore/Stil/Segmentwahl.h"
#include "TovraneCore/Stil/Tasten.h"

namespace {

using G = Schriften::Gewicht;

QString text(const std::string& s) { return QString::fromStdString(s); }
// A name as the lines of the dialog quote it (its odd bytes as replacement marks).
std::string zitat(const std::string& pfad) {
  const std::string name = Pfadteile::name(pfad);
  return Pfadtext::text(name.empty() ? pfad : name).toStdString();
}

constexpr int aussen = 18, luecke = 10;
constexpr double filterbreite = 96;  // each field of the filter row
// How long a listing may take before the line says it is being read.
constexpr int liestNachMs = 250;

}  // namespace

QString Wahldialog::Filter::beschreibung() const {
  QStringList muster;
  for (const QString& e : endungen) muster << QStringLiteral("*.") + e;
  if (muster.isEmpty()) muster << QStringLiteral("*");
  return name + QStringLiteral(" (") + muster.join(QLatin1Char(' ')) + QLatin1Char(')');
}

Wahldialog::Wahldialog(Art art, const QString& titel, const QString& knopf, QWidget* eltern)
    : QDialog(eltern), art_(art), inhalt_(std::make_unique<Ordnerinhalt>()) {
  setWindowTitle(titel);
  setModal(true);
  setFont(Schriften::system(13));
  // A window of its own: the appearance and the palette of the window it
  // opens over (the field's frame and caret in the window's colours).
  Erscheinungen::setze(this, Erscheinungen::von(eltern));
  leser_ = new Ordnerleser(this);
  connect(leser_, &Ordnerleser::gelesen, this, &Wahldialog::zeige);
  liestNoch_ = new QTimer(this);
  liestNoch_->setSingleShot(true);
  liestNoch_->setInterval(liestNachMs);
  connect(liestNoch_, &QTimer::timeout, this, [this] {
    if (liest()) setzeMeldung(text(QuenlarConverter::lok("waehler.liest", zitat(ordner_))));
  });
  baue(titel, knopf);
  resize(640, 480);
}

Wahldialog::~Wahldialog() = default;

void Wahldialog::baue(const QString& titel, const QString& knopf) {
  auto* ganz = new QVBoxLayout(this);
  ganz->setContentsMargins(aussen, aussen - 4, aussen, aussen - 4);
  ganz->setSpacing(luecke);

  frage_ = new Textzeile(titel, Schriften::system(13, G::halbfett), Textzeile::Farbe::primaer, this);
  frage_->setzeKuerzen(Textzeile::Kuerzen::ende);
  ganz->addWidget(frage_);

  auto* ort = new QHBoxLayout;
  ort->setSpacing(8);
  hoch_ = new Schaltflaeche(text(QuenlarConverter::lok("waehler.hoch")), Schaltflaeche::Art::schlicht,
                            Schaltflaeche::Groesse::klein, [this] { hoch(); }, this);
  hoch_->setObjectName(QStringLiteral("hoch"));
  hoch_->setFocusPolicy(Qt::NoFocus);  // Backspace and Alt+Up do it from the keyboard
  feld_ = new QLineEdit(this);
  feld_->setObjectName(QStringLiteral("ort"));
  feld_->setFont(Schriften::system(12, G::normal, Schriften::Art::festbreit));
  feld_->setAccessibleName(text(QuenlarConverter::lok("waehler.ort")));
  ort->addWidget(hoch_);
  ort->addWidget(feld_, 1);
  ganz->addLayout(ort);

  modell_ = new Eintragsmodell(this);
  liste_ = new Wahlliste(modell_, this);
  liste_->setObjectName(QStringLiteral("liste"));
  liste_->setSelectionMode(art_ == Art::quellen ? QAbstractItemView::ExtendedSelection
                                                : QAbstractItemView::SingleSelection);
  ganz->addWidget(liste_, 1);
  connect(liste_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& i) { oeffneOderNimm(i.row()); });
  // Rows chosen in the list after a location was typed are the newer
  // choice: the field shows the folder listed again.
  connect(liste_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    if (liste_->hasFocus() && liste_->selectionModel()->hasSelection() && feld_->isModified())
      feld_->setText(Pfadtext::text(ordner_));
  });
  // A location typed while the list has the keys goes into the field.
  liste_->setzeOrtBeginnt([this](const QString& anfang) {
    feld_->setFocus(Qt::OtherFocusReason);
    feld_->selectAll();
    feld_->insert(anfang);
  });

  meldung_ = new Textzeile(QString(), Schriften::system(11), Textzeile::Farbe::sekundaer, this);
  meldung_->setObjectName(QStringLiteral("meldung"));
  meldung_->setzeKuerzen(Textzeile::Kuerzen::mitte);
  ganz->addWidget(meldung_);

  auto* fuss = fuss_ = new QHBoxLayout;
  fuss->setSpacing(8);
  fuss->addStretch(1);
  abbrechen_ = new Schaltflaeche(text(QuenlarConverter::lok("waehler.abbrechen")), Schaltflaeche::Art::schlicht,
                                 Schaltflaeche::Groesse::normal, [this] { reject(); }, this);
  abbrechen_->setObjectName(QStringLiteral("abbrechen"));
  const QString bestaetigen = knopf.isEmpty() ? text(QuenlarConverter::lok("waehler.knopf")) : knopf;
  bestaetigen_ = new Schaltflaeche(bestaetigen, Schaltflaeche::Art::vorrang, Schaltflaeche::Groesse::normal,
                                   [this] { bestaetige(); }, this);
  bestaetigen_->setObjectName(QStringLiteral("bestaetigen"));
  fuss->addWidget(abbrechen_);
  fuss->addWidget(bestaetigen_);
  ganz->addLayout(fuss);

  auto* hochTaste = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Up), this);
  connect(hochTaste, &QShortcut::activated, this, &Wahldialog::hoch);

  setTabOrder(feld_, liste_);
  setTabOrder(liste_, abbrechen_);
  setTabOrder(abbrechen_, bestaetigen_);
}

void Wahldialog::setzeFilter(std::vector<Filter> filter) {
  filter_ = std::move(filter);
  filterIndex_ = 0;
  delete filterwahl_;
  filterwahl_ = nullptr;
  if (art_ == Art::quellen && filter_.size() > 1) {
    std::vector<Segmentwahl::Feld> felder;
    for (size_t i = 0; i < filter_.size(); ++i)
      felder.push_back(Segmentwahl::feld(static_cast<int>(i), static_cast<int>(i), filter_[i].name,
                                         filter_[i].beschreibung()));
    filterwahl_ = new Segmentwahl(std::move(felder), 0, filterbreite, this);
    filterwahl_->setObjectName(QStringLiteral("filter"));
    filterwahl_->setAccessibleName(text(QuenlarConverter::lok("waehler.filter")));
    fuss_->insertWidget(0, filterwahl_);  // at the leading end of the bottom row
    connect(filterwahl_, &Segmentwahl::gewaehltGeaendert, this, [this](const QVariant& w) { setzeFilterIndex(w.toInt()); });
    setTabOrder(liste_, filterwahl_);
    setTabOrder(filterwahl_, abbrechen_);
  }
  if (!filter_.empty()) modell_->setzeMusik(filter_.front().endungen);
  zeigeEintraege();
}

void Wahldialog::setzeFilterIndex(int index) {
  if (index < 0 || index >= static_cast<int>(filter_.size()) || index == filterIndex_) return;
  filterIndex_ = index;
  if (filterwahl_) filterwahl_->setzeGewaehlt(index);
  zeigeEintraege();
}

// ---- Going places --------------------------------------------------------------

void Wahldialog::geheZu(const QString& ordner, const QString& sonst) {
  // Never the working folder.
  const auto absolut = [](const QString& p) {
    const std::string pfad = Pfadteile::geglaettet(Pfadtext::roh(p));
    return pfad.empty() || pfad.front() != '/' ? std::string("/") : pfad;
  };
  geheZuPfad(absolut(ordner));
  if (!sonst.isEmpty()) sonst_ = absolut(sonst);
}

QString Wahldialog::ordner() const { return Pfadtext::text(ordner_); }

void Wahldialog::hoch() {
  if (ordner_.empty() || ordner_ == "/") return;
  const std::string oben = Pfadteile::ohneName(ordner_);
  geheZuPfad(oben.empty() ? std::string("/") : oben, Pfadteile::name(ordner_));
}

void Wahldialog::geheZuPfad(const std::string& pfad, std::string waehle) {
  getippt_.clear();
  sonst_.clear();
  ordner_ = pfad;
  auswahlNach_ = std::move(waehle);
  feld_->setText(Pfadtext::text(pfad));
  inhalt_ = std::make_unique<Ordnerinhalt>(Ordnerinhalt{.ordner = pfad});
  modell_->setze({});
  setzeMeldung(QString());
  leser_->frage(pfad);
  liestNoch_->start();
}

void Wahldialog::zeigeVorlage(const QString& ordner, std::vector<Ordnereintrag> eintraege, int gewaehlt) {
  ordner_ = Pfadtext::roh(ordner);
  feld_->setText(ordner);
  *inhalt_ = Ordnerinhalt{.ordner = ordner_, .eintraege = std::move(eintraege)};
  zeigeEintraege();
  if (gewaehlt >= 0 && gewaehlt < modell_->rowCount()) liste_->setCurrentIndex(modell_->index(gewaehlt));
}

void Wahldialog::zeige(const Ordnerinhalt& inhalt) {
  liestNoch_->stop();
  if (!getippt_.empty()) return zeigeGetippt(inhalt);
  if (inhalt.ordner != ordner_) return;
  if (const std::string sonst = std::exchange(sonst_, std::string());
      !sonst.empty() && (inhalt.fehler == ENOENT || inhalt.fehler == ENOTDIR))
    return geheZuPfad(sonst);
  *inhalt_ = inhalt;
  zeigeEintraege();
}

// The rows the kind and the filter offer, and the line under them.
void Wahldialog::zeigeEintraege() {
  const bool gelesen = !liest();
  std::vector<Ordnereintrag> zeilen;
  const QStringList* endungen =
      filterIndex_ < static_cast<int>(filter_.size()) ? &filter_[static_cast<size_t>(filterIndex_)].endungen : nullptr;
  for (const Ordnereintrag& e : inhalt_->eintraege) {
    if (!e.ordner) {
      if (art_ == Art::ordner) continue;
      if (endungen && !endungen->isEmpty() && !e.hatEndung(*endungen)) continue;
    }
    zeilen.push_back(e);
  }
  modell_->setze(std::move(zeilen));
  if (!gelesen) return;
  if (inhalt_->fehler != 0) {
    setzeMeldung(text(QuenlarConverter::lok("waehler.unlesbar", zitat(ordner_))));
  } else if (modell_->rowCount() == 0) {
    setzeMeldung(text(QuenlarConverter::lok("waehler.leer")));
  } else {
    setzeMeldung(QString());
  }
  // Coming up from a folder: that folder is chosen.
  if (!auswahlNach_.empty()) {
    for (int i = 0; i < modell_->rowCount(); ++i) {
      if (modell_->eintrag(i).name != auswahlNach_) continue;
      liste_->setCurrentIndex(modell_->index(i));
      liste_->scrollTo(modell_->index(i));
      break;
    }
    auswahlNach_.clear();
  }
}

// The typed location is looked at by the reader as well (a dead mount
// holds its thread, not the window); its answer comes to zeige().
void Wahldialog::nimmGetippt() {
  const std::string pfad = Ordnerliste::aufgeloest(feld_->text(), ordner_);
  if (pfad.empty()) return;
  getippt_ = pfad;
  leser_->frage(pfad);
}

// The answer to a typed location: a folder (also one that cannot be read)
// is gone to, a file taken (sources) or refused (folders), a location that
// is not there said so; the folder shown stays in the last three cases.
void Wahldialog::zeigeGetippt(const Ordnerinhalt& inhalt) {
  const std::string pfad = std::exchange(getippt_, std::string());
  if (inhalt.fehler == ENOTDIR && art_ == Art::quellen) {
    nimm({Pfadtext::text(pfad)});
  } else if (inhalt.fehler == ENOTDIR) {
    setzeMeldung(text(QuenlarConverter::lok("waehler.keinOrdner", zitat(pfad))));
  } else if (inhalt.fehler == ENOENT) {
    setzeMeldung(text(QuenlarConverter::lok("waehler.fehlt", Pfadtext::text(pfad).toStdString())));
  } else {
    ordner_ = pfad;
    auswahlNach_.clear();
    feld_->setText(Pfadtext::text(pfad));
    *inhalt_ = inhalt;
    zeigeEintraege();
    liste_->setFocus(Qt::OtherFocusReason);
  }
}

void Wahldialog::oeffneOderNimm(int zeile) {
  if (zeile < 0 || zeile >= modell_->rowCount()) return;
  const Ordnereintrag& e = modell_->eintrag(zeile);
  const std::string pfad = Pfad::verbinde(ordner_, e.name);
  if (e.ordner) {
    geheZuPfad(pfad);
  } else if (art_ == Art::quellen) {
    nimm({Pfadtext::text(pfad)});
  }
}

void Wahldialog::bestaetige() {
  if (ordner_.empty()) return;
  // A location typed into the field and not yet gone to is what was meant,
  // not the folder shown or a row of it: it is gone to (or its file taken)
  // first.
  if (feld_->isModified()) return nimmGetippt();
  QStringList pfade;
  for (int zeile : liste_->gewaehlteZeilen()) {
    const Ordnereintrag& e = modell_->eintrag(zeile);
    if (art_ == Art::ordner && !e.ordner) continue;
    pfade << Pfadtext::text(Pfad::verbinde(ordner_, e.name));
  }
  // Nothing chosen: the folder shown.
  if (pfade.isEmpty()) pfade << Pfadtext::text(ordner_);
  nimm(std::move(pfade));
}

void Wahldialog::nimm(QStringList pfade) {
  gewaehlt_ = std::move(pfade);
  accept();
}

// ---- What it shows -------------------------------------------------------------

bool Wahldialog::liest() const { return leser_->liest(); }

QStringList Wahldialog::namen() const {
  QStringList aus;
  for (const Ordnereintrag& e : modell_->eintraege()) aus << e.anzeige;
  return aus;
}

QString Wahldialog::meldung() const { return meldung_->text(); }

void Wahldialog::setzeMeldung(const QString& text) { meldung_->setzeText(text); }

// ---- Keys and painting ---------------------------------------------------------

void Wahldialog::keyPressEvent(QKeyEvent* taste) {
  const bool eingabe = Tasten::gehoertDemFenster(*taste);
  const Qt::KeyboardModifiers mod = Tasten::umschalter(*taste);
  if (eingabe && mod == Qt::NoModifier) {
    // The field and the list let Return through to here.
    QWidget* fokus = focusWidget();
    if (fokus == feld_) {
      nimmGetippt();
    } else if (fokus == liste_) {
      const std::vector<int> zeilen = liste_->gewaehlteZeilen();
      if (zeilen.size() == 1 && modell_->eintrag(zeilen.front()).ordner) {
        oeffneOderNimm(zeilen.front());
      } else {
        bestaetige();
      }
    } else {
      bestaetige();
    }
    return;
  }
  if (taste->key() == Qt::Key_Backspace && mod == Qt::NoModifier && focusWidget() != feld_) {
    hoch();
    return;
  }
  QDialog::keyPressEvent(taste);
}

void Wahldialog::showEvent(QShowEvent* ereignis) {
  QDialog::showEvent(ereignis);
  // The keys go to the location field first, its text marked: a path typed
  // at once replaces it (Tab leads on to the list). A chooser shown with a
  // row chosen already (a fixed state, as the pictures show it) leaves them
  // with its list.
  if (liste_->selectionModel()->hasSelection()) {
    liste_->setFocus(Qt::OtherFocusReason);
    return;
  }
  feld_->setFocus(Qt::OtherFocusReason);
  feld_->selectAll();
}

void Wahldialog::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Farben::grund(this));
}
