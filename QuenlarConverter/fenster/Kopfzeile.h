#pragma once
// Kopfzeile: the header band of the main window: the brand mark, the
// title "QUENLAR Converter" (the same in every language) and the subtitle,
// on the band's own dark colour.
#include <QWidget>

class Marke;
class Textzeile;

class Kopfzeile : public QWidget {
  Q_OBJECT

 public:
  // The fixed title.
  static const QString& titeltext();

  explicit Kopfzeile(QWidget* eltern = nullptr);

  Marke* marke() const { return marke_; }
  Textzeile* titel() const { return titel_; }
  Textzeile* untertitel() const { return untertitel_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  Marke* marke_;
  Textzeile* titel_;
  Textzeile* untertitel_;
};
