// The run in the window: access, pre-pass, conversion, replacement, filing,
// follow-ups, inbox, report, completion record and closing line.
#include "QuenlarConverter/modell/Modell.h"

struct Modell::Laufbild {};

void Modell::wandle() {}
std::optional<QString> Modell::sichereBericht(bool) { return std::nullopt; }
void Modell::berechneGesamt(int) {}
bool Modell::sichereAblage() { return true; }
std::optional<QString> Modell::bitteUmZugriff(const QString&, const QString&, const char*) { return std::nullopt; }
void Modell::raeumeFenster(bool, const std::optional<QString>&) {}
void Modell::laufe(std::shared_ptr<const Laufbild>) {}
void Modell::schliesseLaufAb(std::shared_ptr<const Laufbild>, Postenliste, CueErgebnisse, Raeumungen) {}
QStringList Modell::zielordner(const QStringList&, const std::optional<QString>&) { return {}; }
bool Modell::umfasst(const QString&, const QString&) { return false; }
