#pragma once
// Textzeile: one text in a fixed font, in the primary, secondary or gold
// colour of the view's appearance, either on one line (shortened at its end
// or in its middle when the room is too narrow, or never) or wrapped over
// as many lines as it needs.
#include <QFont>
#include <QString>
#include <QWidget>

class Textzeile : public QWidget {
  Q_OBJECT

 public:
  enum class Farbe { primaer, sekundaer, gold };
  enum class Kuerzen { nie, ende, mitte };

  Textzeile(QString text, QFont schrift, Farbe farbe, QWidget* eltern = nullptr);

  const QString& text() const { return text_; }
  void setzeText(const QString& text);
  void setzeSchrift(const QFont& schrift);
  const QFont& schrift() const { return schrift_; }
  void setzeFarbe(Farbe farbe);
  Farbe farbe() const { return farbe_; }
  // One line, shortened as given (default: never), or wrapped.
  void setzeKuerzen(Kuerzen kuerzen);
  void setzeUmbruch(bool umbruch);
  void setzeAusrichtung(Qt::Alignment ausrichtung);
  void setzeUnterstrichen(bool an);

  // The line as drawn at the current width (shortened with "…" when it is
  // too long), or the whole text when it wraps.
  QString gezeigt() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return umbruch_; }
  int heightForWidth(int breite) const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void geaendert();

  QString text_;
  QFont schrift_;
  Farbe farbe_;
  Kuerzen kuerzen_ = Kuerzen::nie;
  bool umbruch_ = false;
  Qt::Alignment ausrichtung_ = Qt::AlignLeft | Qt::AlignVCenter;
};
