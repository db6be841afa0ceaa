#pragma once
// The window's keys. Return and Enter belong to the window (its main
// button, or a dialog's default button), never to the focused button:
// Space presses that one, whatever keys the platform theme lets press a
// button (the application's key watcher holds Return and Enter back from
// every button; they go on to its window). A focus ring shows only while
// the keyboard moved the focus last (Tab or Backtab), never after the
// mouse alone.
#include <QWidget>

class QKeyEvent;

namespace Tasten {

// Return or Enter: a key of the window, not of a button.
bool gehoertDemFenster(const QKeyEvent& taste);
// The modifier keys held with `taste`, without the mark the keypad's keys
// carry (its Enter is Enter, with or without it).
Qt::KeyboardModifiers umschalter(const QKeyEvent& taste);

// True while the focus was last moved with Tab or Backtab, until the next
// mouse press anywhere in the application.
bool mitTastatur();
// `w` has the focus and the keyboard brought it: its ring is drawn.
inline bool fokusZeigen(const QWidget& w) { return w.hasFocus() && mitTastatur(); }

}  // namespace Tasten
