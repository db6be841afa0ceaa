#pragma once
// Hauptfenster: the one view of the program's window. It owns the window's
// view model and arranges, top to bottom, the header band, the source area
// and the footer; the completion screen covers everything under the header
// while the model holds a completion record. The source area is the drop
// zone while the model holds no items, else the selection row and the
// result list. The whole window takes drops of files and folders; a faint
// watermark lies behind the content.
//
// Keys: Return and Enter press the footer's main button wherever the focus
// is (no button of the window takes them; a text field does), never the
// stop button; Space presses the focused button. While the completion
// screen is shown it has the keys: Tab goes round its buttons only, Return
// and Enter press its continue button, Escape closes it; nothing beneath
// it takes a key.
//
// Closing the window during a dry run or run stops it: the window stays,
// its strip saying that it stops, until the task has ended, then closes.
//
// The initialiser also draws fixed states for pictures: sample items
// (`vorgabe`), an inbox, a closing line, a completion record, a fixed
// running state and a title. Nothing is started for them.
#include <QPointer>
#include <QWidget>

#include <optional>

#include "QuenlarConverter/fenster/LaufVorgabe.h"
#include "QuenlarConverter/modell/Modell.h"

class Ablagefeld;
class Auswahlzeile;
class Ergebnisliste;
class FertigBild;
class Fusszeile;
class Kopfzeile;
class QStackedWidget;
class Wasserzeichen;

class Hauptfenster : public QWidget {
  Q_OBJECT

 public:
  // The window's smallest content size.
  static constexpr int mindestBreite = 720, mindestHoehe = 480;

  explicit Hauptfenster(Postenliste vorgabe = {}, std::optional<QString> eingang = std::nullopt,
                        std::optional<Modell::Abschluss> abschluss = std::nullopt,
                        std::optional<Feier> feier = std::nullopt,
                        std::optional<LaufVorgabe> laufVorgabe = std::nullopt,
                        std::optional<QString> titel = std::nullopt, QWidget* eltern = nullptr);
  ~Hauptfenster() override;

  Modell& modell() const { return *modell_; }
  // A drag of file locations is over the window.
  bool zieheDarueber() const { return zieheDarueber_; }
  // The list (selection row and result list) is shown, not the drop zone.
  bool zeigtListe() const;

  Kopfzeile* kopfzeile() const { return kopfzeile_; }
  Ablagefeld* ablagefeld() const { return ablagefeld_; }
  Auswahlzeile* auswahlzeile() const { return auswahlzeile_; }
  Ergebnisliste* ergebnisliste() const { return ergebnisliste_; }
  Fusszeile* fusszeile() const { return fusszeile_; }
  // The completion screen, while one is shown.
  FertigBild* fertigBild() const { return fertigBild_; }

  QSize sizeHint() const override { return QSize(760, 560); }
  // The window's height is its own; the parts inside follow it (a wrapped
  // line inside does not make the whole window's height depend on its width).
  bool hasHeightForWidth() const override { return false; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void dragEnterEvent(QDragEnterEvent*) override;
  void dragMoveEvent(QDragMoveEvent*) override;
  void dragLeaveEvent(QDragLeaveEvent*) override;
  void dropEvent(QDropEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  bool focusNextPrevChild(bool vor) override;
  void closeEvent(QCloseEvent*) override;

 private:
  void verbinde();
  void zeigeForm();
  void zeigeFeier();
  void setzeZiehen(bool an);
  void legeDeckelAn();

  QPointer<Modell> modell_;
  bool zieheDarueber_ = false;
  Wasserzeichen* wasserzeichen_;
  Kopfzeile* kopfzeile_;
  QStackedWidget* bereich_;
  Ablagefeld* ablagefeld_;
  QWidget* liste_;
  Auswahlzeile* auswahlzeile_;
  Ergebnisliste* ergebnisliste_;
  Fusszeile* fusszeile_;
  QWidget* deckel_ = nullptr;  // the completion screen's ground, over the content
  FertigBild* fertigBild_ = nullptr;
  std::optional<Feier> gezeigteFeier_;
  bool schliesstNachLauf_ = false;  // closed during a task: closes when it has stopped
};
