#pragma once
// Ablagefeld: the drop zone, filling the window's content while the model
// holds no items. It invites the user to drop or choose files, shows the
// chosen selection before the dry run, offers the inbox folder, and after a
// run that emptied the window shows the run's closing line with a link to
// the report. A drag of files over the window turns its symbol and dashed
// border gold. It holds nothing of its own: the window sets what it shows.
#include <QWidget>

#include <functional>
#include <optional>

#include "QuenlarConverter/modell/Modell.h"

class Schaltflaeche;
class Symbolansicht;
class Textzeile;
class Verweis;

class Ablagefeld : public QWidget {
  Q_OBJECT

 public:
  // Inset of the dashed border from each edge.
  static constexpr double randAbstand = 20;

  Ablagefeld(std::function<void()> waehlen, std::function<void()> eingangOeffnen, QWidget* eltern = nullptr);

  void setzeAktiv(bool aktiv);
  void setzeTitel(const QString& titel);
  void setzeEingang(const std::optional<QString>& eingang);
  void setzeAbschluss(const std::optional<Modell::Abschluss>& abschluss);

  bool aktiv() const { return aktiv_; }
  // Whether the closing line is shown (a closing line and no title).
  bool zeigtAbschluss() const;

  Textzeile* ersteZeile() const { return erste_; }
  Textzeile* zweiteZeile() const { return zweite_; }
  Verweis* bericht() const { return bericht_; }
  Schaltflaeche* eingangKnopf() const { return eingangKnopf_; }
  Schaltflaeche* waehlenKnopf() const { return waehlenKnopf_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void zeige();

  bool aktiv_ = false;
  QString titel_;
  std::optional<QString> eingang_;
  std::optional<Modell::Abschluss> abschluss_;
  Symbolansicht* symbol_;
  Textzeile* erste_;
  Textzeile* zweite_;
  Verweis* bericht_;
  Schaltflaeche* eingangKnopf_;
  Schaltflaeche* waehlenKnopf_;
};

// One pictogram of the symbol set as a widget, in the secondary colour or
// the gold.
class Symbolansicht : public QWidget {
  Q_OBJECT

 public:
  Symbolansicht(QString name, double schriftgroesse, int gewicht, QWidget* eltern = nullptr);
  void setzeGold(bool gold);
  bool gold() const { return gold_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString name_;
  double groesse_;
  int gewicht_;
  bool gold_ = false;
};
