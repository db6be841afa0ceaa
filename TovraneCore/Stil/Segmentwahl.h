#pragma once
// A segmented choice of one value among a few labelled fields; the chosen
// field is filled gold. Values are held as QVariant (any type Qt can
// compare); fields with equal values are chosen together, a value that
// matches no field chooses none.
#include <QVariant>
#include <optional>
#include <vector>

#include "TovraneCore/Stil/Segmente.h"

class Segmentwahl : public Segmentreihe {
  Q_OBJECT

 public:
  struct Feld {
    int id = 0;          // identity of the field in the list
    QVariant wert;       // the value the field chooses
    QString name;        // label, shown as given
    QString erklaerung;  // tooltip, shown as given
  };
  template <class Wert>
  static Feld feld(int id, const Wert& wert, const QString& name, const QString& erklaerung = {}) {
    return Feld{id, QVariant::fromValue(wert), name, erklaerung};
  }

  // Without `feldbreite` the fields share the row's width.
  Segmentwahl(std::vector<Feld> felder, QVariant gewaehlt, std::optional<double> feldbreite = std::nullopt,
              QWidget* parent = nullptr);

  const std::vector<Feld>& felder() const { return felder_; }
  QVariant gewaehlt() const { return gewaehlt_; }
  template <class Wert>
  Wert gewaehltAls() const {
    return gewaehlt_.value<Wert>();
  }
  // Sets the chosen value; emits gewaehltGeaendert when it changes.
  void setzeGewaehlt(const QVariant& wert);
  std::optional<double> feldbreite() const { return feldbreite_; }
  // The widget of field `index` (in the order of felder()), or nullptr.
  Segmentfeld* feldKnopf(size_t index) const;

 signals:
  void gewaehltGeaendert(const QVariant& wert);

 private:
  void zeigeWahl();

  std::vector<Feld> felder_;
  QVariant gewaehlt_;
  std::optional<double> feldbreite_;
};
