#pragma once
// Return and Enter press a button that has the keyboard focus, as Space
// does (Qt's own buttons take Space only).
#include <QAbstractButton>
#include <QKeyEvent>

namespace Tasten {

// Clicks `knopf` when `e` is Return or Enter; true when it did.
inline bool eingabeKlickt(QAbstractButton& knopf, const QKeyEvent* e) {
  if (e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter) return false;
  knopf.click();
  return true;
}

}  // namespace Tasten
