#include "TovraneCore/Stil/Tasten.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>

namespace Tasten {

namespace {

// Watches the application's input: a Tab or Backtab press turns keyboard
// focus on, a mouse press turns it off; the focused widget is redrawn when
// that changes, so that its ring comes or goes.
//
// Return and Enter never reach a button: Qt presses the focused button with
// the keys the platform theme names (QPlatformTheme::ButtonPressKeys), and
// GNOME's theme (gtk3, the GTK desktops' default) names Return and Enter
// beside Space. Held back from every button of every window here, they go
// on to the button's window as under Qt's own theme (Space alone), and the
// window presses its main or default button.
class Beobachter : public QObject {
 public:
  bool an = false;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    const bool taste = e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease;
    if (taste && gehoertDemFenster(*static_cast<QKeyEvent*>(e)) && qobject_cast<QAbstractButton*>(o)) {
      e->ignore();  // handed on to the button's parent, up to its window
      return true;
    }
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

bool gehoertDemFenster(const QKeyEvent& taste) {
  return taste.key() == Qt::Key_Return || taste.key() == Qt::Key_Enter;
}

Qt::KeyboardModifiers umschalter(const QKeyEvent& taste) { return taste.modifiers() & ~Qt::KeypadModifier; }

}  // namespace Tasten
