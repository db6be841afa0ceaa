/*
 * Shows one folder's entries as a flat list with its own look and its own key handling. The model
 * holds the rows, the delegate paints each from the entry it fetches by row number, and the view
 * adds the card, the focus ring and the rules for where the cursor lands. A new listing replaces
 * the rows through a model reset, which also drops selection and current row, and the cursor code
 * counts on that state. A key press is first checked as the start of a location, and only then
 * left to Qt for moving and searching.
 */
#include "QuenlarConverter/fenster/waehler/Wahlliste.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>

#include "QuenlarConverter/fenster/bausteine/Fensterfarben.h"
#include "TovraneCore/Stil/Malen.h"
#include "TovraneCore/Stil/Schriften.h"
#include "TovraneCore/Stil/Symbol.h"
#include "TovraneCore/Stil/Tasten.h"

namespace {

constexpr double radius = 8, zeilenradius = 5, einzug = 4;
constexpr double schriftgroesse = 12;

// Draws a row: pictogram and name, on the gold when chosen.
class Zeilenmaler : public QStyledItemDelegate {
 public:
  Zeilenmaler(const Eintragsmodell* modell, QWidget* liste) : QStyledItemDelegate(liste), modell_(modell), liste_(liste) {}

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    // The height is the same for every row, which setUniformItemSizes in the list relies on.
    return QSize(200, Wahlliste::zeilenhoehe);
  }

  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const Farbsatz& f = Farbsatz::von(liste_);
    const Ordnereintrag& e = modell_->eintrag(index.row());
    const bool gewaehlt = option.state & QStyle::State_Selected;
    // A row 26 high starting at y = 0 is filled from 1 to 25, so two chosen neighbours keep a gap
    // of 2 between them.
    const QRectF r = QRectF(option.rect).adjusted(einzug, 1, -einzug, -1);
    // The painter is shared by the rows, so font, pen and render hint must not leak into the next
    // one.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    if (gewaehlt) Malen::fuelleRund(*p, r, zeilenradius, f.gold);
    const QColor vorne = gewaehlt ? f.aufGold : f.text;
    const double seite = Symbol::seite(schriftgroesse);
    const QRectF bild(r.left() + 6, r.center().y() - seite / 2, seite, seite);
    const char* symbol = e.ordner ? "folder" : modell_->istMusik(e) ? "music.note" : "doc.text";
    Symbol::male(*p, bild, symbol, gewaehlt ? f.aufGold : (e.ordner ? f.gold : f.leise));
    const QFont schrift = Schriften::system(schriftgroesse);
    p->setFont(schrift);
    p->setPen(vorne);
    // The text starts 8 to the right of the pictogram and ends 8 before the row's right edge.
    const QRectF text = r.adjusted(bild.right() - r.left() + 8, 0, -8, 0);
    const QString name = QFontMetricsF(schrift).elidedText(e.anzeige, Qt::ElideMiddle, text.width());
    Malen::schreibe(*p, text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, name);
    p->restore();
  }

 private:
  const Eintragsmodell* modell_;
  QWidget* liste_;
};

}  // namespace

void Eintragsmodell::setze(std::vector<Ordnereintrag> eintraege) {
  // References from eintrag() and row numbers taken earlier no longer hold after this.
  beginResetModel();
  eintraege_ = std::move(eintraege);
  endResetModel();
}

bool Eintragsmodell::istMusik(const Ordnereintrag& e) const {
  return !e.ordner && e.hatEndung(musik_);
}

int Eintragsmodell::rowCount(const QModelIndex& eltern) const {
  // A valid parent is a row, and rows have no children.
  return eltern.isValid() ? 0 : static_cast<int>(eintraege_.size());
}

QVariant Eintragsmodell::data(const QModelIndex& index, int rolle) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  // The shown name also serves type-ahead search and screen readers.
  if (rolle == Qt::DisplayRole || rolle == Qt::AccessibleTextRole) return eintrag(index.row()).anzeige;
  return {};
}

Wahlliste::Wahlliste(Eintragsmodell* modell, QWidget* eltern) : QListView(eltern), modell_(modell) {
  setModel(modell);
  setItemDelegate(new Zeilenmaler(modell, this));
  setFrameShape(QFrame::NoFrame);
  setUniformItemSizes(true);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  // A filled viewport would show square corners behind the rounded card.
  viewport()->setAutoFillBackground(false);
  setAutoFillBackground(false);
}

std::vector<int> Wahlliste::gewaehlteZeilen() const {
  std::vector<int> zeilen;
  // Qt does not promise list order here: row 5 clicked before row 2 may come first, and sorting
  // gives 2, 5.
  for (const QModelIndex& i : selectionModel()->selectedRows()) zeilen.push_back(i.row());
  std::sort(zeilen.begin(), zeilen.end());
  return zeilen;
}

QModelIndex Wahlliste::moveCursor(CursorAction was, Qt::KeyboardModifiers mit) {
  const int zeilen = modell_->rowCount();
  if (zeilen == 0) return {};
  // With 9 rows and none current, Up gives row 8 and Down row 0.
  const bool zumEnde = was == MoveEnd || was == MoveUp || was == MovePrevious || was == MovePageUp;
  // Before any row is current (a folder just listed) the first key starts
  // at an end of the list.
  if (!currentIndex().isValid()) return modell_->index(zumEnde ? zeilen - 1 : 0);
  if (was == MoveHome) return modell_->index(0);
  if (was == MoveEnd) return modell_->index(zeilen - 1);
  return QListView::moveCursor(was, mit);
}

void Wahlliste::keyPressEvent(QKeyEvent* ereignis) {
  const QString text = ereignis->text();
  // Shift is left out on purpose, since many keyboard layouts need it to type these characters.
  const bool ohneBefehl = !(ereignis->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
  if (ortBeginnt_ && ohneBefehl && (text == QLatin1String("/") || text == QLatin1String("~"))) {
    ortBeginnt_(text);
    return;
  }
  QListView::keyPressEvent(ereignis);
}

void Wahlliste::paintEvent(QPaintEvent* ereignis) {
  const Farbsatz& f = Farbsatz::von(this);
  {
    // This painter must end before the base class opens its own on the same viewport, hence the
    // block.
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing);
    Malen::fuelleRund(p, QRectF(viewport()->rect()), radius, f.kartengrund);  // a result card's ground
  }
  QListView::paintEvent(ereignis);
  // Drawn last, so that no row covers the ring.
  if (Tasten::fokusZeigen(*this)) {
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing);
    Malen::fokusring(p, QRectF(viewport()->rect()), radius, f.erscheinung);
  }
}

void Wahlliste::focusInEvent(QFocusEvent* ereignis) {
  // The base class goes first, because a current row it sets would undo an earlier clearing.
  QListView::focusInEvent(ereignis);
  // Qt makes the first row current, unmarked: the first arrow key would
  // then pass it by. With nothing chosen no row is current.
  if (!selectionModel()->hasSelection()) selectionModel()->setCurrentIndex({}, QItemSelectionModel::NoUpdate);
  viewport()->update();
}

void Wahlliste::focusOutEvent(QFocusEvent* ereignis) {
  QListView::focusOutEvent(ereignis);
  // The ring follows the whole edge, so all of it is repainted to take it away.
  viewport()->update();
}
