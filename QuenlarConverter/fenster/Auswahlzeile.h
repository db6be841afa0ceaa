#pragma once
// Auswahlzeile: the selection row above the result list: the selection's
// title, the number of its files, a summary of the decisions taken for them
// and a button to choose other files. The summary follows appended items
// without counting the whole list again.
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

#include "QuenlarConverter/modell/Modell.h"

class Schaltflaeche;
class Symbolansicht;
class Textzeile;

class Auswahlzeile : public QWidget {
  Q_OBJECT

 public:
  // Items per decision, in the order of Auftrag::Absicht, and last the
  // items a run has converted (umrechnen with a result).
  using Zaehler = std::array<int, 11>;
  static constexpr size_t umgestimmt = 10;

  explicit Auswahlzeile(std::function<void()> waehlen, QWidget* eltern = nullptr);

  void setzeTitel(const QString& titel);
  void setzePosten(const Postenliste& posten);
  void haengeAn(const Postenliste& neue);

  // The summary line: for the converted ones, umrechnen, schonAmZiel, bereitsUmgestimmt,
  // unsicher, sprache, ausgenommen, zielVorhanden and fehler, in this
  // order, "<n> " + the text of its "liste.zahl." key for every count of at
  // least 1, joined by " · "; none when no part counts (keinTon and
  // formatUnbekannt never do).
  static std::optional<QString> uebersicht(const Zaehler& zaehler);
  static Zaehler zaehle(const Postenliste& posten);

  Textzeile* titel() const { return titel_; }
  Textzeile* anzahl() const { return anzahl_; }
  Textzeile* zusammenfassung() const { return zusammenfassung_; }
  Schaltflaeche* knopf() const { return knopf_; }

 private:
  void zeige();

  Zaehler zaehler_{};
  int gesamt_ = 0;
  Textzeile* titel_;
  Textzeile* anzahl_;
  Textzeile* zusammenfassung_;
  Schaltflaeche* knopf_;
};
