#include "ConverterKern/lauf/Signalvorrat.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "ConverterKern/auftrag/Auftrag.h"
#include "ConverterKern/lauf/Signalnachsatz.h"
#include "ConverterKern/lauf/Zwischenhalt.h"
#include "Etiketten/Bytefolge.h"
#include "TovraneCore/plattform/Deskriptor.h"
#include "TovraneCore/Dateien.h"
#include "TovraneCore/Pfadteile.h"

namespace Auftrag {

namespace {

constexpr int kBlock = 4096;
constexpr uint64_t kGiB = uint64_t(1) << 30;

// How many signals one process keeps open at once: each holds a descriptor
// for its lock, and the run needs its own for sources, results and tags.
int hoechstensOffen() {
  struct rlimit r {};
  if (::getrlimit(RLIMIT_NOFILE, &r) != 0 || r.rlim_cur == RLIM_INFINITY) return 1024;
  const int64_t frei = (static_cast<int64_t>(r.rlim_cur) - 256) / 2;
  return static_cast<int>(std::clamp<int64_t>(frei, 0, 1024));
}

uint64_t signalBytes(const Tondatei::Kopf& kopf) {
  return static_cast<uint64_t>(std::max<int64_t>(0, kopf.laenge)) * static_cast<uint64_t>(kopf.kanalzahl) *
         sizeof(float);
}

}  // namespace

std::string signalpfad(const std::string& ergebnisPfad) { return verborgenerPfad(ergebnisPfad, signalEndung); }

bool signalVerfallen(const std::string& pfad, std::chrono::system_clock::time_point jetzt) {
  const Deskriptor fd(::open(pfad.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat st {};
  if (!fd.offen() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return true;
  const std::optional<Signalnachsatz> n = Signalnachsatz::lies(fd.get());
  if (!n) return true;  // a stretch cut short
  const auto fertig = std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
      std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
  if (std::chrono::duration<double>(jetzt - fertig).count() >= signalAufbewahrungSekunden) return true;
  // Of use only for its source as it was, and only until its result is made.
  return Dateistand::von(n->quelle) != n->stand || Dateien::gibtEs(n->ergebnis);
}

// ---------------------------------------------------------------------------
// Writing a signal while the album pass measures.

// Takes the measuring pass's shifted signal into the file at `pfad`, channels
// interleaved, block by block. When there is no room, the name is taken or a
// write fails, the pass goes on measuring and nothing is kept.
class Signalvorrat::Aufnahme : public Umrechnung::Mitschnitt {
 public:
  Aufnahme(Signalvorrat& vorrat, std::string pfad, std::string ergebnis)
      : vorrat_(vorrat), pfad_(std::move(pfad)), ergebnis_(std::move(ergebnis)) {}
  ~Aufnahme() override {
    if (halt_) halt_->entferne();
    lasseReserveLos();
  }
  Aufnahme(const Aufnahme&) = delete;
  Aufnahme& operator=(const Aufnahme&) = delete;

  bool beginne(const Tondatei::Kopf& quelle, int64_t latenz) override {
    kopf_ = quelle;
    latenz_ = latenz;
    soll_ = signalBytes(quelle);
    if (soll_ == 0) return false;
    if (!vorrat_.reserviere(Pfadteile::ohneName(pfad_), soll_, geraet_, ohnePlatz_)) return false;
    reserviert_ = true;
    auto halt = std::make_unique<Zwischenhalt>(pfad_);
    try {
      halt->beanspruche(ergebnis_);
    } catch (...) {
      return false;  // the name is another's, or the folder takes no file
    }
    halt_ = std::move(halt);
    verschraenkt_.assign(static_cast<size_t>(quelle.kanalzahl) * kBlock, 0.0f);
    return true;
  }

  void nimm(const float* puffer, int64_t kanalabstand, int64_t ab, int64_t anzahl) override {
    if (kaputt_ || !halt_) return;
    const int C = kopf_.kanalzahl;
    for (int64_t i = 0; i < anzahl; ++i)
      for (int c = 0; c < C; ++c) verschraenkt_[static_cast<size_t>(i * C + c)] = puffer[c * kanalabstand + ab + i];
    const size_t n = static_cast<size_t>(anzahl * C) * sizeof(float);
    if (!Dateien::schreibeGanz(halt_->fd(), verschraenkt_.data(), n)) {
      kaputt_ = true;  // a full disk after all: the run stretches this file again
      return;
    }
    geschrieben_ += n;
  }

  // After the pass: the whole signal is in the file.
  bool vollstaendig() const { return halt_ && !kaputt_ && geschrieben_ == soll_; }
  // Its file system had not the room for it.
  bool ohnePlatz() const { return ohnePlatz_; }

  // What the writing pass needs of this pass.
  Umrechnung::Vorlage vorlage(const Umrechnung::Ergebnis& e) const {
    return Umrechnung::Vorlage{kopf_, latenz_, e.quelleFehlend, e.quelleGestolpert};
  }

  // Puts the trailer after the samples: from now on the file proves what it
  // is. False when it cannot be written.
  bool schliesseAb(const Signalnachsatz& nachsatz) {
    const std::vector<uint8_t> b = nachsatz.bytes();
    if (!Dateien::schreibeGanzAb(halt_->fd(), soll_, b.data(), b.size())) return false;
    dateiBytes_ = soll_ + b.size();
    return true;
  }

  // Hands the file over to the Signalvorrat.
  std::unique_ptr<Behalten> uebergib(double faktor, const Dateistand& stand, const Umrechnung::Ergebnis& e) {
    auto b = std::make_unique<Behalten>();
    b->halt = std::move(halt_);
    b->geraet = geraet_;
    b->faktor = faktor;
    b->stand = stand;
    b->vorlage = vorlage(e);
    b->bytes = soll_;
    b->dateiBytes = dateiBytes_;
    lasseReserveLos();
    return b;
  }

 private:
  void lasseReserveLos() {
    if (reserviert_) vorrat_.freigeben(geraet_, soll_);
    reserviert_ = false;
  }

  Signalvorrat& vorrat_;
  std::string pfad_;
  std::string ergebnis_;
  Tondatei::Kopf kopf_;
  int64_t latenz_ = 0;
  uint64_t soll_ = 0;
  uint64_t geschrieben_ = 0;
  uint64_t dateiBytes_ = 0;
  bool reserviert_ = false;
  bool ohnePlatz_ = false;
  dev_t geraet_ = 0;
  bool kaputt_ = false;
  std::unique_ptr<Zwischenhalt> halt_;
  std::vector<float> verschraenkt_;
};

// ---------------------------------------------------------------------------

std::optional<Signalvorrat::Platz> Signalvorrat::platzVon(const std::string& ordner) {
  struct statvfs s {};
  if (::statvfs(ordner.empty() ? "." : ordner.c_str(), &s) != 0) return std::nullopt;
  const uint64_t einheit = s.f_frsize ? s.f_frsize : s.f_bsize;
  return Platz{static_cast<uint64_t>(s.f_bavail) * einheit, static_cast<uint64_t>(s.f_blocks) * einheit};
}

uint64_t Signalvorrat::noetig(uint64_t bytes, uint64_t unterwegs, uint64_t behalten) {
  return 2 * (unterwegs + bytes) + behalten + kGiB;
}

Signalvorrat::Signalvorrat() : Signalvorrat(&Signalvorrat::platzVon) {}

Signalvorrat::Signalvorrat(Platzfrage platz) : platz_(std::move(platz)), hoechstensOffen_(hoechstensOffen()) {}

Signalvorrat::~Signalvorrat() { gibAllesFrei(); }

bool Signalvorrat::reserviere(const std::string& ordner, uint64_t bytes, dev_t& geraet, bool& ohnePlatz) {
  struct stat st {};
  if (::stat(ordner.empty() ? "." : ordner.c_str(), &st) != 0) return false;
  std::lock_guard<std::mutex> halt(schloss_);
  const std::optional<Platz> platz = platz_ ? platz_(ordner) : std::nullopt;
  const uint64_t schon = unterwegs_[st.st_dev];
  // The kept signals are on the disk already (the free room is without
  // them); their results are still to come.
  ohnePlatz = platz && platz->frei < noetig(bytes, schon, liegen_[st.st_dev]);
  if (static_cast<int>(behalten_.size()) + unterwegsAnzahl_ >= hoechstensOffen_ || !platz || ohnePlatz) {
    ++stand_.ohnePlatz;
    if (ohnePlatz) ++stand_.zuWenigPlatz;
    return false;
  }
  unterwegs_[st.st_dev] = schon + bytes;
  ++unterwegsAnzahl_;
  geraet = st.st_dev;
  return true;
}

void Signalvorrat::freigeben(dev_t geraet, uint64_t bytes) {
  std::lock_guard<std::mutex> halt(schloss_);
  uint64_t& u = unterwegs_[geraet];
  u -= std::min(u, bytes);
  --unterwegsAnzahl_;
}

void Signalvorrat::nimmAuf(const std::string& quelle, std::unique_ptr<Behalten> b) {
  std::lock_guard<std::mutex> halt(schloss_);
  stand_.bytes += b->bytes;
  ++stand_.behalten;
  stand_.hoechstensBytes = std::max(stand_.hoechstensBytes, stand_.bytes);
  liegen_[b->geraet] += b->bytes;
  const auto [it, neu] = behalten_.try_emplace(quelle, std::move(b));
  if (!neu) {
    // Another signal of the same source, kept meanwhile: the newer one counts.
    std::unique_ptr<Behalten> alt = std::move(it->second);
    it->second = std::move(b);
    vergiss(*alt);
  }
}

void Signalvorrat::vergiss(const Behalten& b) {
  stand_.bytes -= std::min(stand_.bytes, b.bytes);
  --stand_.behalten;
  uint64_t& l = liegen_[b.geraet];
  l -= std::min(l, b.bytes);
}

std::unique_ptr<Signalvorrat::Behalten> Signalvorrat::nimmHeraus(const std::string& quelle) {
  std::lock_guard<std::mutex> halt(schloss_);
  const auto it = behalten_.find(quelle);
  if (it == behalten_.end()) return nullptr;
  std::unique_ptr<Behalten> b = std::move(it->second);
  behalten_.erase(it);
  vergiss(*b);
  return b;
}

Umrechnung::Ergebnis Signalvorrat::missUndBehalte(const std::string& quelle, const std::string& ergebnisPfad,
                                                  double faktor, const Umrechnung::Fortschritt& fortschritt,
                                                  bool* ohnePlatz) {
  gibFrei(quelle);  // a signal of an earlier pass over the same source goes first
  const std::optional<Dateistand> vorher = Dateistand::von(quelle);
  Aufnahme aufnahme(*this, signalpfad(ergebnisPfad), ergebnisPfad);
  const Umrechnung::Ergebnis e = Umrechnung::miss(quelle, faktor, aufnahme, fortschritt);
  if (ohnePlatz) *ohnePlatz = aufnahme.ohnePlatz();
  // Kept only when the whole signal is in the file, the source did not
  // change under the pass, and the trailer that says so is written.
  if (aufnahme.vollstaendig() && vorher && Dateistand::von(quelle) == vorher &&
      aufnahme.schliesseAb(Signalnachsatz{quelle, ergebnisPfad, *vorher, faktor, e.spitzeNachher, aufnahme.vorlage(e)})) {
    nimmAuf(quelle, aufnahme.uebergib(faktor, *vorher, e));
    std::lock_guard<std::mutex> halt(schloss_);
    ++stand_.gestreckt;
  }
  return e;
}

bool Signalvorrat::haeltDeskriptorFrei() {
  std::lock_guard<std::mutex> halt(schloss_);
  return static_cast<int>(behalten_.size()) + unterwegsAnzahl_ < hoechstensOffen_;
}

std::optional<Umrechnung::Ergebnis> Signalvorrat::uebernimm(const std::string& quelle, const std::string& ergebnisPfad,
                                                            double faktor) {
  {
    std::lock_guard<std::mutex> halt(schloss_);
    if (behalten_.count(quelle)) return std::nullopt;
  }
  if (!haeltDeskriptorFrei()) return std::nullopt;
  auto halt = std::make_unique<Zwischenhalt>(signalpfad(ergebnisPfad));
  if (!halt->uebernimm()) return std::nullopt;  // none, or another writer's
  const std::optional<Signalnachsatz> n = Signalnachsatz::lies(halt->fd());
  const std::optional<Dateistand> jetzt = Dateistand::von(quelle);
  struct stat st {};
  if (!n || n->quelle != quelle || n->ergebnis != ergebnisPfad || n->faktor != faktor || !jetzt || *jetzt != n->stand ||
      ::fstat(halt->fd(), &st) != 0) {
    halt->entferne();  // of no use for this file as it is now
    return std::nullopt;
  }
  auto b = std::make_unique<Behalten>();
  b->halt = std::move(halt);
  b->geraet = st.st_dev;
  b->faktor = faktor;
  b->stand = n->stand;
  b->vorlage = n->vorlage;
  b->bytes = n->signalBytes();
  b->dateiBytes = static_cast<uint64_t>(st.st_size);
  nimmAuf(quelle, std::move(b));
  {
    std::lock_guard<std::mutex> lock(schloss_);
    ++stand_.uebernommen;
  }
  Umrechnung::Ergebnis e;
  e.spitzeNachher = n->spitze;
  const float g = Umrechnung::daempfungFuer(n->spitze);
  e.gedaempftUm = g < 1.0f ? 1.0f - g : 0.0f;
  e.quelleFehlend = n->vorlage.quelleFehlend;
  e.quelleFehlendSekunden = static_cast<double>(n->vorlage.quelleFehlend) / n->vorlage.quelle.abtastrate;
  e.quelleGestolpert = n->vorlage.quelleGestolpert;
  return e;
}

void Signalvorrat::bewahreAuf(const std::string& quelle) {
  try {
    // Letting go of the hold closes its lock and takes the note off; the
    // file stays.
    if (std::unique_ptr<Behalten> b = nimmHeraus(quelle)) {
      b.reset();
      std::lock_guard<std::mutex> halt(schloss_);
      ++stand_.aufbewahrt;
    }
  } catch (...) {
  }
}

std::optional<Umrechnung::Ergebnis> Signalvorrat::rechne(const std::string& quelle, double faktor,
                                                         const std::string& nach, float daempfung,
                                                         std::optional<Tondatei::Format> format,
                                                         const Umrechnung::Fortschritt& fortschritt) {
  const std::unique_ptr<Behalten> b = nimmHeraus(quelle);
  if (!b) return std::nullopt;
  // Whatever happens now, the signal has served: it goes on the way out.
  struct Weg {
    Zwischenhalt& halt;
    ~Weg() { halt.entferne(); }
  } weg{*b->halt};

  const int C = b->vorlage.quelle.kanalzahl;
  struct stat st {};
  const bool passend = b->faktor == faktor && Dateistand::von(quelle) == b->stand && b->halt->fd() >= 0 &&
                       ::fstat(b->halt->fd(), &st) == 0 && static_cast<uint64_t>(st.st_size) == b->dateiBytes;
  if (!passend || C < 1) return std::nullopt;

  const int fd = b->halt->fd();
  std::vector<float> verschraenkt(static_cast<size_t>(C) * kBlock);
  uint64_t ab = 0;
  const Umrechnung::Wiedergabe signal = [&](float* puffer, int64_t kanalabstand, int64_t anzahl) {
    if (static_cast<size_t>(anzahl * C) > verschraenkt.size()) verschraenkt.resize(static_cast<size_t>(anzahl * C));
    const size_t n = static_cast<size_t>(anzahl * C) * sizeof(float);
    if (Bytefolge::liesAb(fd, ab, verschraenkt.data(), n) != static_cast<ssize_t>(n)) throw Lesefehler(b->halt->pfad());
    ab += n;
    for (int64_t i = 0; i < anzahl; ++i)
      for (int c = 0; c < C; ++c) puffer[c * kanalabstand + i] = verschraenkt[static_cast<size_t>(i * C + c)];
  };
  Umrechnung::Ergebnis e = Umrechnung::rechneAusSignal(b->vorlage, signal, nach, daempfung, format, fortschritt);
  std::lock_guard<std::mutex> halt(schloss_);
  ++stand_.benutzt;
  return e;
}

void Signalvorrat::gibFrei(const std::string& quelle) {
  try {
    if (const std::unique_ptr<Behalten> b = nimmHeraus(quelle)) b->halt->entferne();
  } catch (...) {
  }
}

void Signalvorrat::gibAllesFrei() {
  std::map<std::string, std::unique_ptr<Behalten>> alle;
  {
    std::lock_guard<std::mutex> halt(schloss_);
    alle.swap(behalten_);
    stand_.behalten = 0;
    stand_.bytes = 0;
    liegen_.clear();
  }
  for (auto& [quelle, b] : alle) b->halt->entferne();
}

Signalvorrat::Stand Signalvorrat::stand() const {
  std::lock_guard<std::mutex> halt(schloss_);
  return stand_;
}

}  // namespace Auftrag
