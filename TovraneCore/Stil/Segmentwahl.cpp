/*
 * Turns a list of values into a row of buttons and keeps one current value. Clicks and calls from
 * code both go through setzeGewaehlt(), which stores the value, has zeigeWahl() update the buttons
 * and then reports a change. The entries in felder_ and the buttons in the base class share their
 * indices, so both must keep the same order and length.
 */
#include "TovraneCore/Stil/Segmentwahl.h"

Segmentwahl::Segmentwahl(std::vector<Feld> felder, QVariant gewaehlt, std::optional<double> feldbreite,
                         QWidget* parent)
    : Segmentreihe(parent), felder_(std::move(felder)), gewaehlt_(std::move(gewaehlt)), feldbreite_(feldbreite) {
  // Reads the member, because the parameter of nearly the same name has been moved from.
  for (const Feld& f : felder_) {
    auto* knopf = new Segmentfeld(f.name, this);
    knopf->setzeFeldbreite(feldbreite_);
    knopf->setToolTip(f.erklaerung);
    // The click handler holds its own copy of the value, so it does not depend on the loop
    // variable.
    const QVariant wert = f.wert;
    connect(knopf, &QAbstractButton::clicked, this, [this, wert] {
      setzeGewaehlt(wert);
      zeigeWahl();  // a click on the chosen field toggled it: show the choice again
    });
    fuegeFeldHinzu(knopf, !feldbreite_.has_value());
  }
  // Shows the initial choice without emitting gewaehltGeaendert.
  zeigeWahl();
}

void Segmentwahl::setzeGewaehlt(const QVariant& wert) {
  // Compared before the assignment, and emitted last, so that listeners already find the new value
  // and buttons.
  const bool anders = wert != gewaehlt_;
  gewaehlt_ = wert;
  zeigeWahl();
  if (anders) emit gewaehltGeaendert(gewaehlt_);
}

Segmentfeld* Segmentwahl::feldKnopf(size_t index) const {
  return index < feldknoepfe().size() ? feldknoepfe()[index] : nullptr;
}

void Segmentwahl::zeigeWahl() {
  for (size_t i = 0; i < felder_.size(); ++i) feldknoepfe()[i]->setzeGewaehlt(felder_[i].wert == gewaehlt_);
  updateGeometry();
}
