#include "QuenlarConverter/fenster/bausteine/Taktgeber.h"

#include <vector>

Taktgeber& Taktgeber::instanz() {
  static Taktgeber* t = new Taktgeber;  // lives as long as the process
  return *t;
}

Taktgeber::Taktgeber() {
  uhr_.start();
  timer_.setInterval(taktMs);
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, &Taktgeber::schreite);
}

double Taktgeber::jetzt() const {
  return gestellt_ ? *gestellt_ : static_cast<double>(uhr_.nsecsElapsed()) / 1e9;
}

Taktgeber::Anmeldung Taktgeber::melde(Schritt schritt, QObject* besitzer) {
  const Anmeldung a = naechste_++;
  schritte_.emplace(a, std::move(schritt));
  if (besitzer) connect(besitzer, &QObject::destroyed, this, [this, a] { beende(a); });
  if (!timer_.isActive()) timer_.start();
  return a;
}

void Taktgeber::beende(Anmeldung anmeldung) {
  schritte_.erase(anmeldung);
  if (schritte_.empty()) timer_.stop();
}

bool Taktgeber::gemeldet(Anmeldung anmeldung) const { return schritte_.count(anmeldung) > 0; }

void Taktgeber::schreite() {
  const double t = jetzt();
  // Steps may register or unregister steps while they run: walk a snapshot
  // of the keys and look each one up again.
  std::vector<Anmeldung> schluessel;
  schluessel.reserve(schritte_.size());
  for (const auto& [a, _] : schritte_) schluessel.push_back(a);
  for (Anmeldung a : schluessel) {
    auto it = schritte_.find(a);
    if (it == schritte_.end()) continue;
    Schritt s = it->second;  // a copy: the step may unregister itself
    if (!s(t)) beende(a);
  }
  if (schritte_.empty()) timer_.stop();
}
