#pragma once
// The tuning picker: the highlighted entries side by side as segments, all
// others in a list that opens as a popup over the window from a last,
// segment-like button. The list closes on a choice, on Escape and on a
// click outside it; Up and Down move through it, Space or Enter choose.
#include <QAbstractButton>
#include <QPointer>
#include <QString>
#include <vector>

#include "TovraneCore/Stil/Segmente.h"
#include "TovraneCore/Stimmungsknopf.h"

class Stimmungsliste;

class Stimmungswahl : public Segmentreihe {
  Q_OBJECT

 public:
  Stimmungswahl(std::vector<Stimmungsknopf> alle, QString gewaehlt, double feldbreite, QWidget* parent = nullptr);
  ~Stimmungswahl() override;

  const std::vector<Stimmungsknopf>& alle() const { return alle_; }
  QString gewaehlt() const { return gewaehlt_; }
  // Sets the chosen id; emits gewaehltGeaendert when it changes.
  void setzeGewaehlt(const QString& id);
  double feldbreite() const { return feldbreite_; }

  // `name` + " Hz" when `mitHz`, else `name`.
  static QString beschriftung(const Stimmungsknopf& k);
  // The highlighted entries and the others, each in the order of alle().
  std::vector<Stimmungsknopf> vorn() const;
  std::vector<Stimmungsknopf> weitere() const;
  // The chosen entry; without one the first of alle(); nullptr when empty.
  const Stimmungsknopf* aktuell() const;
  // Whether the chosen entry is one of the list's.
  bool hintenGewaehlt() const;
  // The caption of the list button: the chosen entry's label while it is in
  // the list, else the text of "wahl.weitere".
  QString listenBeschriftung() const;

  // The segment of vorn()[index], or nullptr.
  Segmentfeld* feldKnopf(size_t index) const;
  // The list button (nullptr when weitere() is empty).
  Segmentfeld* listenKnopf() const { return listenKnopf_; }

  bool listeOffen() const { return liste_ != nullptr; }
  void oeffneListe();
  void schliesseListe();
  // The open list, or nullptr.
  Stimmungsliste* liste() const { return liste_; }

 signals:
  void gewaehltGeaendert(const QString& id);
  void listeOffenGeaendert(bool offen);

 private:
  void baue();
  void zeigeWahl();
  void listeZu();

  std::vector<Stimmungsknopf> alle_;
  QString gewaehlt_;
  double feldbreite_;
  std::vector<QString> vornIds_;
  Segmentfeld* listenKnopf_ = nullptr;
  QPointer<Stimmungsliste> liste_;
};

// One row of the list: the label (semibold, 54 pixels wide) and the
// explanation, on a faint gold ground while it is the chosen entry.
class Stimmungszeile : public QAbstractButton {
  Q_OBJECT

 public:
  static constexpr double breite = 320;

  Stimmungszeile(const Stimmungsknopf& knopf, bool gewaehlt, QWidget* parent = nullptr);
  const QString& id() const { return id_; }
  bool gewaehlt() const { return gewaehlt_; }
  bool fokusmarke() const { return fokusmarke_; }
  void setzeFokusmarke(bool an);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  double hoeheFuerText() const;

  QString id_;
  QString beschriftung_;
  QString erklaerung_;
  bool gewaehlt_;
  bool fokusmarke_ = false;
};

// The popup list of the entries that are not highlighted.
class Stimmungsliste : public QWidget {
  Q_OBJECT

 public:
  Stimmungsliste(const std::vector<Stimmungsknopf>& eintraege, const QString& gewaehlt, QWidget* knopf,
                 QWidget* parent);

  const std::vector<Stimmungszeile*>& zeilen() const { return zeilen_; }
  // The row under the keyboard highlight.
  int markiert() const { return markiert_; }
  // Shows the keyboard highlight (on the chosen row, else the first).
  void zeigeMarke() { markiere(markiert_); }
  // Places the list under `knopf` (above it when the window ends first),
  // kept inside the window.
  void platziere();

 signals:
  void gewaehlt(const QString& id);
  void geschlossen();

 protected:
  void paintEvent(QPaintEvent*) override;
  void keyPressEvent(QKeyEvent* ereignis) override;
  void mousePressEvent(QMouseEvent* ereignis) override;
  void hideEvent(QHideEvent* ereignis) override;

 private:
  void markiere(int index);

  QPointer<QWidget> knopf_;
  std::vector<Stimmungszeile*> zeilen_;
  int markiert_ = -1;
};
