#pragma once
// Working the window's chooser (waehler/Wahldialog.h) in a test as a user
// would: once it is open and has listed its folder, it is made the active
// window and keys go to whatever has the focus.
#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <functional>
#include <ostream>

#include "QuenlarConverter/fenster/waehler/Wahldialog.h"
#include "QuenlarConverter/modell/Pfadtext.h"
#include "Testhilfe/QtWarten.h"

// Paths in failure messages as their bytes, not as UTF-16 units.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << Pfadtext::roh(s) << '"'; }

namespace fenstertest {

// Waits until `d` has listed the folder it shows.
inline bool gelesen(const Wahldialog& d) {
  return qttest::warte([&d] { return !d.liest(); }, 20);
}

// A key (with modifiers) to the widget that has the focus now.
inline void taste(Qt::Key k, Qt::KeyboardModifiers mit = Qt::NoModifier) {
  QWidget* fokus = QApplication::focusWidget();
  ASSERT_NE(fokus, nullptr);
  QTest::keyClick(fokus, k, mit);
}
// Typed text, key by key, to the focused widget.
inline void tippe(const QString& text) {
  QWidget* fokus = QApplication::focusWidget();
  ASSERT_NE(fokus, nullptr);
  QTest::keyClicks(fokus, text);
}

// Runs `was` on the chooser the next modal call opens, active and listed.
// A chooser still open afterwards is cancelled, so that a failing test ends.
inline void bediene(std::function<void(Wahldialog&)> was) {
  QTimer::singleShot(0, [was] {
    QPointer<Wahldialog> d = qobject_cast<Wahldialog*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    // However the steps end (a failed assertion returns early).
    struct Schluss {
      QPointer<Wahldialog> d;
      ~Schluss() {
        if (d && d->isVisible()) QTimer::singleShot(0, d, [d = d] {
            if (d) d->reject();
          });
      }
    } schluss{d};
    QApplication::setActiveWindow(d);
    ASSERT_TRUE(QTest::qWaitForWindowActive(d));
    ASSERT_TRUE(gelesen(*d));
    was(*d);
  });
}

}  // namespace fenstertest
