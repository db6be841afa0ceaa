#include "QuenlarConverter/fenster/waehler/Ordnerliste.h"

#include <sys/stat.h>

#include <QCollator>
#include <QLocale>
#include <QMetaObject>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include "ConverterKern/allgemein/Pfad.h"
#include "QuenlarConverter/modell/Pfadtext.h"
#include "TovraneCore/Dateien.h"
#include "TovraneCore/Pfadteile.h"
#include "TovraneCore/plattform/Heimordner.h"

bool Ordnereintrag::hatEndung(const QStringList& endungen) const {
  return endungen.contains(QString::fromStdString(Pfadteile::endung(name)).toLower());
}

namespace Ordnerliste {

Ordnerinhalt lies(const std::string& ordner) {
  Ordnerinhalt inhalt{.ordner = ordner};
  int fehler = 0;
  const std::optional<std::vector<std::string>> namen = Dateien::namen(ordner, &fehler);
  if (!namen) {
    inhalt.fehler = fehler != 0 ? fehler : EIO;
    return inhalt;
  }
  for (const std::string& name : *namen) {
    if (name.empty() || name.front() == '.') continue;
    struct stat st {};
    if (::stat(Pfad::verbinde(ordner, name).c_str(), &st) != 0) continue;
    if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) continue;
    inhalt.eintraege.push_back({.name = name, .anzeige = Pfadtext::text(name), .ordner = S_ISDIR(st.st_mode)});
  }
  sortiere(inhalt.eintraege);
  return inhalt;
}

void sortiere(std::vector<Ordnereintrag>& eintraege) {
  // The C locale's collation compares code units and knows no numbers:
  // there, names sort as in English.
  const QLocale hier;
  QCollator ordnung(hier.language() == QLocale::C ? QLocale(QLocale::English) : hier);
  ordnung.setNumericMode(true);
  ordnung.setCaseSensitivity(Qt::CaseInsensitive);
  std::sort(eintraege.begin(), eintraege.end(), [&](const Ordnereintrag& a, const Ordnereintrag& b) {
    if (a.ordner != b.ordner) return a.ordner;
    if (const int v = ordnung.compare(a.anzeige, b.anzeige); v != 0) return v < 0;
    return a.name < b.name;  // names the collation holds equal keep one order
  });
}

std::string aufgeloest(const QString& getippt, const std::string& hier) {
  std::string pfad = Pfadtext::roh(getippt);
  if (pfad.empty()) return {};
  if (pfad == "~" || pfad.starts_with("~/")) {
    pfad = Heimordner::eigener() + pfad.substr(1);
  } else if (pfad.front() != '/') {
    pfad = Pfad::verbinde(hier, pfad);
  }
  return Pfadteile::geglaettet(pfad);
}

}  // namespace Ordnerliste

// The question waiting for the thread, and whom to answer. The thread keeps
// this alive as long as it runs; the reader only takes itself out of it.
struct Ordnerleser::Gemeinsam {
  std::mutex sperre;
  std::condition_variable geweckt;
  uint64_t nummer = 0;  // the question waiting (0: none)
  std::string ordner;
  Ordnerleser* empfaenger = nullptr;
};

Ordnerleser::Ordnerleser(QObject* eltern) : QObject(eltern), gemeinsam_(std::make_shared<Gemeinsam>()) {
  gemeinsam_->empfaenger = this;
  std::thread(&Ordnerleser::arbeite, gemeinsam_).detach();
}

Ordnerleser::~Ordnerleser() {
  const std::lock_guard halt(gemeinsam_->sperre);
  gemeinsam_->empfaenger = nullptr;
  gemeinsam_->geweckt.notify_one();
}

void Ordnerleser::arbeite(std::shared_ptr<Gemeinsam> g) {
  std::unique_lock halt(g->sperre);
  for (;;) {
    g->geweckt.wait(halt, [&] { return !g->empfaenger || g->nummer != 0; });
    if (!g->empfaenger) return;
    const uint64_t nummer = std::exchange(g->nummer, 0);
    const std::string ordner = g->ordner;
    halt.unlock();
    Ordnerinhalt inhalt = Ordnerliste::lies(ordner);
    halt.lock();
    if (!g->empfaenger) return;
    if (g->nummer != 0) continue;  // overtaken while listing: the newer one next
    // Posted while the reader cannot go (it takes the lock to leave), and
    // dropped with it when it goes before the answer is delivered.
    Ordnerleser* an = g->empfaenger;
    QMetaObject::invokeMethod(
        an, [an, nummer, inhalt = std::move(inhalt)]() mutable { an->nimm(nummer, std::move(inhalt)); },
        Qt::QueuedConnection);
  }
}

void Ordnerleser::frage(std::string ordner) {
  const uint64_t nummer = ++neueste_;
  const std::lock_guard halt(gemeinsam_->sperre);
  gemeinsam_->nummer = nummer;
  gemeinsam_->ordner = std::move(ordner);
  gemeinsam_->geweckt.notify_one();
}

void Ordnerleser::nimm(uint64_t nummer, Ordnerinhalt inhalt) {
  if (nummer != neueste_) return;  // a newer question is on its way
  beantwortet_ = nummer;
  emit gelesen(inhalt);
}
