// Sources, the inbox, drops and the dry run; the opening and closing steps
// of every dry run and run.
#include "QuenlarConverter/modell/Modell.h"

void Modell::waehleQuellen() {}
void Modell::uebernimm(const QStringList&) {}
void Modell::uebernimm(const QList<QUrl>&) {}
void Modell::nimmEingang() {}
bool Modell::nimmAbgelegtes(const QList<QUrl>& urls) { return !urls.isEmpty(); }
void Modell::probelauf() {}
void Modell::starte(const QString&) {}
void Modell::beende() {}
void Modell::beginneAufgabe(std::function<void()>) {}
void Modell::aufgabeVorbei() {}
void Modell::schicke(std::function<void()>) {}
void Modell::messeAlle(std::vector<std::string>, Auftrag::Einstellungen) {}
void Modell::halteAn() {}
void Modell::fensterGeschlossen() { deleteLater(); }
