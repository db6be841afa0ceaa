#include "TovraneCore/Stil/Tasten.h"

#include <QApplication>
#include <QKeyEvent>

namespace Tasten {

namespace {

// Watches the application's input: a Tab or Backtab press turns keyboard
// focus on, a mouse press turns it off; the focused widget is redrawn when
// that changes, so that its ring comes or goes.
class Beobachter : public QObject {
 public:
  bool an = false;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::KeyPress) {
      const int k = static_cast<QKeyEvent*>(e)->key();
      if (k == Qt::Key_Tab || k == Qt::Key_Backtab) setze(true);
    } else if (e->type() == QEvent::MouseButtonPress) {
      setze(false);
    }
    return QObject::eventFilter(o, e);
  }

 private:
  void setze(bool wert) {
    if (an == wert) return;
    an = wert;
    if (QWidget* w = QApplication::focusWidget()) w->update();
  }
};

Beobachter* beobachter() {
  static Beobachter* b = [] {
    auto* neu = new Beobachter;
    if (QCoreApplication* app = QCoreApplication::instance()) {
      neu->setParent(app);
      app->installEventFilter(neu);
    }
    return neu;
  }();
  return b;
}

// Installed with the application, before the first key arrives.
void beiStart() { beobachter(); }
Q_COREAPP_STARTUP_FUNCTION(beiStart)

}  // namespace

bool mitTastatur() { return beobachter()->an; }

}  // namespace Tasten
