/*
 * Turns a pair of take and release functions into a lock that is held at most once and given back
 * by the destructor.
 */
#include "QuenlarConverter/gemeinsam/Schlafsperre.h"

#include "QuenlarConverter/gemeinsam/plattform/Ruhesperre.h"

Schlafsperre::Dienst Schlafsperre::system() { return Dienst{&Ruhesperre::nimm, &Ruhesperre::gibFrei}; }

Schlafsperre::Schlafsperre() : dienst_(system()) {}

Schlafsperre::Schlafsperre(Dienst dienst) : dienst_(dienst) {}

Schlafsperre::~Schlafsperre() { aus(); }

void Schlafsperre::an(const std::string& grund) {
  if (aktiv_ || !dienst_.nimm) return;
  const int handle = dienst_.nimm(grund);
  // A refusal leaves the holder idle, so a later call asks the system again.
  if (handle < 0) return;
  kennung_ = static_cast<uint32_t>(handle);
  aktiv_ = true;
}

void Schlafsperre::aus() {
  if (!aktiv_) return;
  if (dienst_.gibFrei) dienst_.gibFrei(static_cast<int>(kennung_));
  aktiv_ = false;
}
