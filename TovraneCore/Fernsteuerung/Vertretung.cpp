#include "TovraneCore/Fernsteuerung/Vertretung.h"

namespace {
// Seconds as a double, so that differences of far-apart time points (the
// initial "no sign of life yet") cannot overflow.
double sekunden(Vertretung::Zeit t) { return std::chrono::duration<double>(t.time_since_epoch()).count(); }
}  // namespace

void Vertretung::nimm(const Stimmungsbefehl& befehl, Zeit am) {
  if (!befehl.an) {
    if (von) lebenszeichen_ = am;  // any command counts as a sign of life
    return;
  }
  if (*befehl.an) {
    von.reset();
    return;
  }
  const bool warAktiv = von.has_value();
  von = befehl.vertreten;
  lebenszeichen_ = am;
  if (befehl.gewuenscht) gewuenscht = *befehl.gewuenscht;
  else if (!warAktiv) gewuenscht = true;
}

void Vertretung::wunsch(bool g) {
  if (von) gewuenscht = g;
}

void Vertretung::eingeschaltet() { von.reset(); }

void Vertretung::programmHatGefragt(Zeit am) {
  if (von) lebenszeichen_ = am;
}

bool Vertretung::abgelaufen(Zeit am) const { return sekunden(am) - sekunden(lebenszeichen_) > frist; }

Vertretung::Verfall Vertretung::verfall(Zeit am) {
  if (!von) return Verfall::nichts;
  if (!abgelaufen(am)) return Verfall::nichts;
  von.reset();
  return gewuenscht ? Verfall::wiederAn : Verfall::aus;
}

bool Vertretung::pruefe(Zeit am) {
  if (!von || !abgelaufen(am)) return false;
  von.reset();
  return true;
}
