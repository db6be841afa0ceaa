#pragma once
// Wahlliste: the chooser's list of one folder's entries (Ordnerliste.h), in
// the window's colours: the rows on a card, a folder or music pictogram
// before each name, a chosen row on the gold with the colour for gold. It
// takes several rows at once (Shift, Ctrl) or one, as its chooser asks.
// Its focus ring shows only after keyboard navigation.
#include <QAbstractListModel>
#include <QListView>

#include <functional>
#include <vector>

#include "QuenlarConverter/fenster/waehler/Ordnerliste.h"

// The rows shown: the entries a chooser offers of the folder listed.
class Eintragsmodell : public QAbstractListModel {
 public:
  using QAbstractListModel::QAbstractListModel;

  void setze(std::vector<Ordnereintrag> eintraege);
  const std::vector<Ordnereintrag>& eintraege() const { return eintraege_; }
  const Ordnereintrag& eintrag(int zeile) const { return eintraege_.at(static_cast<size_t>(zeile)); }
  // The file name extensions (lower case) drawn with the music pictogram.
  void setzeMusik(QStringList endungen) { musik_ = std::move(endungen); }
  bool istMusik(const Ordnereintrag& e) const;

  int rowCount(const QModelIndex& eltern = {}) const override;
  QVariant data(const QModelIndex& index, int rolle) const override;

 private:
  std::vector<Ordnereintrag> eintraege_;
  QStringList musik_;
};

class Wahlliste : public QListView {
 public:
  static constexpr int zeilenhoehe = 26;

  explicit Wahlliste(Eintragsmodell* modell, QWidget* eltern = nullptr);
  Eintragsmodell* eintraege() const { return modell_; }
  // The rows chosen, in list order.
  std::vector<int> gewaehlteZeilen() const;
  // A "/" or "~" typed in the list starts a location, not a search of the
  // rows: it is handed to `anfang` (the chooser's field takes it).
  void setzeOrtBeginnt(std::function<void(const QString& anfang)> anfang) { ortBeginnt_ = std::move(anfang); }

 protected:
  void keyPressEvent(QKeyEvent* ereignis) override;
  // Home and End: the first and the last row; with no current row, the
  // first (Down) or the last (Up).
  QModelIndex moveCursor(CursorAction was, Qt::KeyboardModifiers mit) override;
  void paintEvent(QPaintEvent* ereignis) override;
  void focusInEvent(QFocusEvent* ereignis) override;
  void focusOutEvent(QFocusEvent* ereignis) override;

 private:
  Eintragsmodell* modell_;
  std::function<void(const QString&)> ortBeginnt_;
};
