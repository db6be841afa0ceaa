#pragma once
// Vorschau: the main window in a fixed state, as the window pictures show
// it. It holds a Hauptfenster made from its content with the picture flag
// set (Vorlage.h), so every view in it stands still in its end state, over
// a solid grey (white level 0.96 light, 0.16 dark) that fills whatever the
// window leaves. Nothing is scanned, started or stored: the window's model
// is in preview mode.
//
// The picture's size is the size it is given (setFixedSize); the window
// fills it.
#include <QWidget>

#include <optional>

#include "QuenlarConverter/fenster/LaufVorgabe.h"
#include "QuenlarConverter/modell/Feier.h"
#include "QuenlarConverter/modell/Modell.h"

class Hauptfenster;

class Vorschau : public QWidget {
  Q_OBJECT

 public:
  // What the window shows; fields left absent stay absent.
  struct Inhalt {
    Postenliste posten = {};                          // the items shown
    std::optional<QString> eingang = {};              // the inbox folder
    std::optional<Modell::Abschluss> abschluss = {};  // a closing line
    std::optional<Feier> feier = {};                  // a completion record
    std::optional<LaufVorgabe> lauf = {};             // a fixed running state
    std::optional<QString> titel = {};                // the selection's title
  };

  explicit Vorschau(Inhalt inhalt, QWidget* eltern = nullptr);
  ~Vorschau() override;

  Hauptfenster& fenster() const { return *fenster_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  Hauptfenster* fenster_;
};
