// The parallel run of a job, one conversion, and the per-album attenuation
// pass before it.
#include "ConverterKern/auftrag/AuftragLauf.h"

#include <fcntl.h>
#include <sched.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <ctime>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#include "Etiketten/Hersteller.h"
#include "ConverterKern/ablage/Einpflegen.h"
#include "ConverterKern/ablage/Labelwerk.h"
#include "Etiketten/Metadaten.h"
#include "ConverterKern/allgemein/Pfad.h"
#include "QuenlarVersion.h"
#include "ConverterKern/allgemein/Sprache.h"
#include "ConverterKern/audio/Tondatei.h"
#include "ConverterKern/umrechnung/Umrechnung.h"
#include "ConverterKern/audio/plattform/Klangdatei.h"
#include "TovraneCore/Dateien.h"
#include "TovraneCore/Utf8.h"
#include "TovraneCore/Zeit.h"
#include "ConverterKern/allgemein/Systemfehler.h"

namespace Auftrag {

namespace {

// ---------------------------------------------------------------------------
// Small helpers


// The tags module reads the producer identifier without a lock; it is only
// ever written here, before workers read it, and only when it differs.
void setzeKennung() {
  static std::mutex schloss;
  std::lock_guard<std::mutex> halt(schloss);
  if (Hersteller::kennung != programmkennung()) Hersteller::kennung = programmkennung();
}

// The date of the provenance line: "dd.MM.yyyy" in local time.
std::string heute() { return Zeit::ortszeit("%d.%m.%Y"); }
// ISO 8601 internet date-time in UTC.
std::string jetztIso() { return Zeit::weltzeit("%Y-%m-%dT%H:%M:%SZ"); }

bool gleicheDatei(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Error of one item that is not an audio, conversion or tag error: the move
// into place, or an intermediate that another run is writing.
class Ablagefehler : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The intermediate's name is someone else's now (another run writes it, or
// took it): the failing item leaves whatever lies there alone.
class Belegt : public Ablagefehler {
 public:
  using Ablagefehler::Ablagefehler;
};

[[noreturn]] void belegt(const std::string& ergebnis) {
  throw Belegt(lok("fehler.zwischenBelegt", Pfadteile::name(ergebnis)));
}

[[noreturn]] void ablagefehler(const std::string& ergebnis, int e) {
  throw Ablagefehler(lok("fehler.ablegen", Pfadteile::name(ergebnis), Systemfehler::text(e)));
}

// ---------------------------------------------------------------------------
// The intermediate file and the advisory lock that marks it as being written.
//
// The lock (flock, exclusive) is the one the leftover sweep tests: a locked
// intermediate is never removed by the sweep, nor by another run that wants
// the same name. The writer of the audio holds it on the file it creates;
// around the writer and after every step that puts a new file under the name
// (the tag rewrites), this holder takes it on whatever file now carries the
// name, so that the intermediate is never unlocked for longer than a system
// call while it is old enough for the sweep (its date is the source's from
// the date copy on).
class Zwischenhalt {
 public:
  explicit Zwischenhalt(std::string pfad) : pfad_(std::move(pfad)) {}
  ~Zwischenhalt() { schliesse(); }
  Zwischenhalt(const Zwischenhalt&) = delete;
  Zwischenhalt& operator=(const Zwischenhalt&) = delete;

  const std::string& pfad() const { return pfad_; }
  int fd() const { return fd_; }

  // Removes a leftover of an earlier attempt at the name (one nobody holds)
  // and creates the name anew, exclusively, under our lock. Throws when
  // another writer holds the name or the name cannot be created.
  void beanspruche(const std::string& ergebnis) {
    struct stat st {};
    if (::lstat(pfad_.c_str(), &st) == 0) {
      if (!S_ISREG(st.st_mode)) belegt(ergebnis);  // a folder, link or device is nothing of ours
      const int fd = ::open(pfad_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) {
        struct stat offen {};
        const bool frei = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (!frei) {
          ::close(fd);
          belegt(ergebnis);
        }
        if (::fstat(fd, &offen) == 0 && gleicheDatei(offen, st)) (void)::unlink(pfad_.c_str());
        ::close(fd);
      }
    }
    const int fd = ::open(pfad_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
      if (errno == EEXIST) belegt(ergebnis);
      ablagefehler(ergebnis, errno);
    }
    int r;
    do {
      r = ::flock(fd, LOCK_EX);
    } while (r != 0 && errno == EINTR);
    struct stat offen {}, benannt {};
    if (r != 0 || ::fstat(fd, &offen) != 0 || ::lstat(pfad_.c_str(), &benannt) != 0 || !gleicheDatei(offen, benannt)) {
      // Someone took the fresh name from under us before our lock: leave
      // whatever lies there now alone.
      ::close(fd);
      belegt(ergebnis);
    }
    schliesse();
    fd_ = fd;
  }

  // Takes the lock on the file that carries the name now. False when there is
  // none, or when someone else holds it (then it is not our file any more).
  bool halte() {
    struct stat benannt {};
    if (::lstat(pfad_.c_str(), &benannt) != 0 || !S_ISREG(benannt.st_mode)) return false;
    if (haeltDatei(benannt)) return true;
    const int fd = ::open(pfad_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat offen {};
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &offen) != 0 || !gleicheDatei(offen, benannt)) {
      ::close(fd);
      return false;
    }
    schliesse();
    fd_ = fd;
    return true;
  }

  // Removes the file under the name when it is ours (held, or free and
  // relockable); a file another writer holds stays. Never throws.
  void entferne() {
    if (!aufgegeben_ && halte()) (void)::unlink(pfad_.c_str());
    schliesse();
  }

  // What lies under the name now is not ours to remove (a file swapped in
  // that could not be swapped back): entferne leaves it.
  void gibAuf() {
    aufgegeben_ = true;
    schliesse();
  }
  bool aufgegeben() const { return aufgegeben_; }

  void schliesse() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  bool haeltDatei(const struct stat& benannt) const {
    struct stat offen {};
    return fd_ >= 0 && ::fstat(fd_, &offen) == 0 && gleicheDatei(offen, benannt);
  }

  std::string pfad_;
  int fd_ = -1;
  bool aufgegeben_ = false;
};

// FNV-1a, for the mark of a shortened intermediate name.
uint32_t streuwert(std::string_view s) {
  uint32_t h = 2166136261u;
  for (unsigned char c : s) {
    h ^= c;
    h *= 16777619u;
  }
  return h;
}

// Moves the finished intermediate to the result location. An existing
// converted file (carrying the marker) is replaced in one step; anything else
// there stays untouched and the item becomes zielVorhanden (returns false).
bool legeAb(Zwischenhalt& halt, const std::string& ziel) {
  for (int versuch = 0; versuch < 8; ++versuch) {
    struct stat vorher {};
    if (::lstat(ziel.c_str(), &vorher) != 0) {
      if (errno != ENOENT) ablagefehler(ziel, errno);
      if (::renameat2(AT_FDCWD, halt.pfad().c_str(), AT_FDCWD, ziel.c_str(), RENAME_NOREPLACE) == 0) return true;
      if (errno == EEXIST) continue;  // appeared meanwhile: look at it
      if (errno != EINVAL && errno != ENOSYS) ablagefehler(ziel, errno);
      // A file system without the flag: a hard link never replaces either.
      if (::link(halt.pfad().c_str(), ziel.c_str()) == 0) {
        (void)::unlink(halt.pfad().c_str());
        return true;
      }
      if (errno == EEXIST) continue;
      ablagefehler(ziel, errno);
    }
    if (!S_ISREG(vorher.st_mode) || !Metadaten::herkunft(ziel)) return false;
    // An earlier result: swap it with ours in one step, then make sure the
    // file we swapped out is the one we looked at; if not, swap back.
    if (::renameat2(AT_FDCWD, halt.pfad().c_str(), AT_FDCWD, ziel.c_str(), RENAME_EXCHANGE) == 0) {
      struct stat raus {};
      if (::lstat(halt.pfad().c_str(), &raus) == 0 && gleicheDatei(raus, vorher)) {
        (void)::unlink(halt.pfad().c_str());
        return true;
      }
      if (::renameat2(AT_FDCWD, halt.pfad().c_str(), AT_FDCWD, ziel.c_str(), RENAME_EXCHANGE) != 0) {
        const int e = errno;
        halt.gibAuf();
        ablagefehler(ziel, e);
      }
      continue;
    }
    if (errno != EINVAL && errno != ENOSYS) ablagefehler(ziel, errno);
    if (::rename(halt.pfad().c_str(), ziel.c_str()) == 0) return true;
    ablagefehler(ziel, errno);
  }
  ablagefehler(ziel, EAGAIN);
}

// Thrown from the progress of a conversion that is given up (Laufoptionen::
// aufgeben, daempfungJeAlbumBisHalt); no std::exception, so that nothing on
// the way mistakes it for a failure of the file.
struct Aufgegeben {};

// A conversion's progress that first asks whether to give up.
Fortschritt mitAufgeben(const Abbrechen& aufgeben, Fortschritt weiter) {
  if (!aufgeben) return weiter;
  return [aufgeben, weiter = std::move(weiter)](double f) {
    bool ja = true;  // a question that cannot be answered gives up too
    try {
      ja = aufgeben();
    } catch (...) {
    }
    if (ja) throw Aufgegeben{};
    if (weiter) weiter(f);
  };
}

std::string verbinde(const std::vector<std::string>& teile) {
  std::string s;
  for (const std::string& t : teile) {
    if (t.empty()) continue;
    if (!s.empty()) s += " \xC2\xB7 ";
    s += t;
  }
  return s;
}

}  // namespace

// ---------------------------------------------------------------------------

const std::string& programmkennung() {
  static const std::string k = std::string("QUENLAR Converter ") + (sizeof(QUENLAR_VERSION) > 1 ? QUENLAR_VERSION : "0.0.0");
  return k;
}

int empfohleneGleichzeitigkeit() {
  cpu_set_t satz;
  CPU_ZERO(&satz);
  int n = 0;
  if (::sched_getaffinity(0, sizeof satz, &satz) == 0) n = CPU_COUNT(&satz);
  if (n <= 0) n = static_cast<int>(std::thread::hardware_concurrency());
  return std::max(1, n - 1);
}

bool istUmgerechnet(const Posten& p) { return p.absicht == Absicht::umrechnen && p.ergebnisPfad.has_value(); }

std::string zwischenpfad(const std::string& ergebnisPfad) {
  const std::string ordner = Pfadteile::ohneName(ergebnisPfad);
  const std::string name = Pfadteile::name(ergebnisPfad);
  const std::string stamm = Pfadteile::stamm(name);
  const std::string endung = Pfadteile::endung(name);
  const std::string hinten = ".teil." + endung;
  std::string zname = "." + stamm + hinten;
  if (zname.size() > hoechsteNamenslaenge) {
    char marke[16];
    std::snprintf(marke, sizeof marke, "~%08x", streuwert(stamm));
    const size_t platz = hoechsteNamenslaenge - 1 - hinten.size() - std::char_traits<char>::length(marke);
    zname = "." + stamm.substr(0, Utf8::grenze(stamm, platz)) + marke + hinten;
  }
  return ordner.empty() ? zname : Pfad::verbinde(ordner, zname);
}

bool ergebnisPlausibel(const std::string& quelle, const std::string& ergebnis) {
  int64_t e = 0;
  try {
    e = Tondatei::kopf(ergebnis).laenge;
  } catch (...) {
    return false;
  }
  if (e <= 0) return false;
  try {
    const int64_t q = Tondatei::kopf(quelle).laenge;
    if (q > 0) {
      const int64_t erlaubt = q < 409600 ? 4096 : q / 100;
      if (std::llabs(e - q) > erlaubt) return false;
    }
  } catch (...) {
    // The source's header cannot be read: only the result's own checks count.
  }
  return Tondatei::endeLesbar(ergebnis);
}

// ---------------------------------------------------------------------------
// One conversion

namespace {

// One conversion; `aufgegeben` (when given) is set when the progress gave the
// item up, which then comes back unchanged with its intermediate removed.
Posten wandle(const Posten& posten, const Einstellungen& einstellungen, std::optional<float> daempfung,
              const Fortschritt& fortschritt, bool* aufgegebenVonAussen) {
  setzeKennung();
  Posten r = posten;
  r.grundbemerkung = posten.grundbemerkung ? posten.grundbemerkung : posten.bemerkung;
  if (r.absicht != Absicht::umrechnen || !r.quelleZumRechnen()) return r;

  std::optional<std::string> zwischen;
  bool aufgegeben = false;
  try {
    const double quelleHz = *r.quelleZumRechnen();
    const double zielHz = einstellungen.zielA4;
    if (!(std::isfinite(quelleHz) && quelleHz > 0 && std::isfinite(zielHz) && zielHz > 0))
      throw Umrechnung::Fehler::faktorUnzulaessig(zielHz / quelleHz);

    const std::string ziel = zielFuer(r, einstellungen);
    zwischen = zwischenpfad(ziel);
    Zwischenhalt halt(*zwischen);
    halt.beanspruche(ziel);

    const std::optional<Tondatei::Format> format =
        zielendung(r, r.pfad) == "flac" ? std::optional(Tondatei::Format::flac) : std::nullopt;
    const Umrechnung::Ergebnis erg =
        Umrechnung::rechne(r.pfad, *zwischen, zielHz / quelleHz, daempfung, false, format, fortschritt);
    r.gedaempftUm = erg.gedaempftUm;
    r.begrenzt = erg.begrenzt;
    if (!halt.halte()) belegt(ziel);

    if (!ergebnisPlausibel(r.pfad, *zwischen)) throw Tondatei::Fehler::ergebnisUnbrauchbar(Pfadteile::name(ziel));

    std::vector<std::string> hinweise;
    if (erg.quelleUnvollstaendig()) {
      if (!r.quelleUnvollstaendig) hinweise.push_back(lok("grund.leserGestolpert", erg.quelleFehlendSekunden));
      r.quelleUnvollstaendig = true;
    }

    const std::string zielAnzeige = einstellungen.zielAnzeige();
    const std::string zeile = lok("herkunft.zeile", lok("grund.von_auf", quelleHz, zielHz) + " (" + zielAnzeige + "-Hz-Stimmung)",
                                  heute(), programmkennung());
    // The album's attenuation goes into the provenance data, so that a later
    // run over the rest of the album attenuates it alike.
    const bool fuerSich = stehtFuerSich(r);
    const std::string daten = Metadaten::herkunftsDaten(quelleHz, zielHz, jetztIso(), programmkennung(),
                                                        daempfung && !fuerSich ? daempfung : std::nullopt);
    const Metadaten::Uebernahme uebernahme = Metadaten::uebertrage(r.pfad, *zwischen, zeile, daten);
    if (!halt.halte()) belegt(ziel);

    if (einstellungen.einpflegenNach) {
      const Labelwerk::Ergebnis label =
          Labelwerk::anreichern(*zwischen, Labelwerk::ordner(*einstellungen.einpflegenNach), std::nullopt, false);
      if (!halt.halte()) belegt(ziel);
      if (label.hinweis && *label.hinweis != "nurFlac") {
        hinweise.push_back("Label nicht geschrieben: " + *label.hinweis);
      } else if (label.label) {
        hinweise.push_back("Label " + *label.label + (label.zeichenGesetzt ? " mit Zeichen" : ""));
      }
    }

    std::vector<std::string> notizen;
    if (r.grundbemerkung) notizen.push_back(*r.grundbemerkung);
    notizen.insert(notizen.end(), hinweise.begin(), hinweise.end());
    if (r.quelleVerlustbehaftet)
      notizen.push_back("Quelle ist verlustbehaftet (" + r.format + ") \xE2\x80\x94 " + lok("grund.verlustfrei"));
    if (r.kanalzahl > 2) notizen.push_back(std::to_string(r.kanalzahl) + " Kan\xC3\xA4le erhalten");
    if (uebernahme.hinweis) notizen.push_back(*uebernahme.hinweis);

    // The source's modification date; a failure is of no consequence.
    struct stat q {};
    if (::stat(r.pfad.c_str(), &q) == 0 && halt.fd() >= 0) {
      const struct timespec zeiten[2] = {{0, UTIME_OMIT}, q.st_mtim};
      (void)::futimens(halt.fd(), zeiten);
    }

    bool abgelegt = false;
    try {
      abgelegt = legeAb(halt, ziel);
    } catch (...) {
      aufgegeben = halt.aufgegeben();
      throw;
    }
    if (!abgelegt) {
      halt.entferne();
      r.absicht = Absicht::zielVorhanden;
      r.bemerkung = lok("grund.zielVorhanden", Pfadteile::name(ziel));
      return r;
    }
    halt.schliesse();
    r.ergebnisPfad = ziel;

    if (r.gedaempftUm > 0) {
      const float db = -20.0f * std::log10(1.0f - r.gedaempftUm);
      if (!daempfung || fuerSich) {
        notizen.push_back(lok("grund.gedaempft", static_cast<double>(db)));
      } else if (const auto album = albumname(r)) {
        notizen.push_back(lok("grund.gedaempftAlbumName", static_cast<double>(db), *album));
      } else {
        notizen.push_back(lok("grund.gedaempftAlbum", static_cast<double>(db)));
      }
    }
    if (erg.begrenzt >= 1) notizen.push_back(lok("grund.begrenzt", erg.begrenztMs));

    const std::string b = verbinde(notizen);
    r.bemerkung = b.empty() ? std::nullopt : std::optional(b);
    return r;
  } catch (const Aufgegeben&) {
    // Given up from outside: like a failure, the intermediate goes; the item
    // itself stays as it was.
    if (aufgegebenVonAussen) *aufgegebenVonAussen = true;
  } catch (const Belegt& e) {
    r.absicht = Absicht::fehler;
    r.bemerkung = e.what();
    aufgegeben = true;
  } catch (const std::exception& e) {
    r.absicht = Absicht::fehler;
    r.bemerkung = e.what();
  } catch (...) {
    r.absicht = Absicht::fehler;
    r.bemerkung = lok("fehler.unbekannt");
  }
  // Failure: the intermediate goes (unless another writer holds the name,
  // or what lies there now is not ours).
  if (!aufgegeben) {
    try {
      Zwischenhalt weg(zwischen ? *zwischen : zwischenpfad(zielFuer(r, einstellungen)));
      weg.entferne();
    } catch (...) {
    }
  }
  if (aufgegebenVonAussen && *aufgegebenVonAussen) return posten;
  r.ergebnisPfad.reset();
  return r;
}

}  // namespace

Posten fuehreAus(const Posten& posten, const Einstellungen& einstellungen, const Datenquelle& /*quelle*/,
                 std::optional<float> daempfung, const Fortschritt& fortschritt) {
  return wandle(posten, einstellungen, daempfung, fortschritt, nullptr);
}

// ---------------------------------------------------------------------------
// The run

namespace {

// Runs `arbeit` on `anzahl` threads and waits for all of them. When threads
// cannot be started the calling thread does the work itself.
// Whether a stop was asked for; a stop request that cannot be read counts as one.
bool soll(const Abbrechen& abbrechen) {
  if (!abbrechen) return false;
  try {
    return abbrechen();
  } catch (...) {
    return true;
  }
}

void aufArbeitern(int anzahl, const std::function<void()>& arbeit) {
  std::vector<std::thread> arbeiter;
  arbeiter.reserve(static_cast<size_t>(anzahl));
  for (int i = 0; i < anzahl; ++i) {
    try {
      arbeiter.emplace_back(arbeit);
    } catch (const std::system_error&) {
      break;
    }
  }
  if (arbeiter.empty()) arbeit();
  for (std::thread& t : arbeiter) t.join();
}

}  // namespace

std::vector<Posten> fuehreAlleAus(std::vector<Posten> posten, const Einstellungen& einstellungen,
                                  const Datenquelle& quelle, const Daempfungen& daempfungen,
                                  const Laufoptionen& optionen) {
  const auto& [gleichzeitig, beginnt, beendet, nachbehandlung, fortschrittJe, abbrechen, aufgeben] = optionen;
  std::vector<Posten> liste = markiereDoppelteZiele(std::move(posten), einstellungen);
  std::vector<size_t> arbeit;
  for (size_t i = 0; i < liste.size(); ++i)
    if (liste[i].absicht == Absicht::umrechnen) arbeit.push_back(i);
  if (arbeit.empty()) return liste;

  setzeKennung();
  int n = gleichzeitig ? *gleichzeitig : empfohleneGleichzeitigkeit();
  n = std::max(1, std::min<int>(n, static_cast<int>(arbeit.size())));

  std::mutex schloss;
  size_t naechsterPlatz = 0;
  int fertigGezaehlt = 0;

  const auto arbeiter = [&]() {
    for (;;) {
      if (soll(abbrechen)) return;

      size_t index = 0;
      std::optional<Posten> genommen;
      {
        std::lock_guard<std::mutex> h(schloss);
        if (naechsterPlatz >= arbeit.size()) return;
        index = arbeit[naechsterPlatz++];
        genommen = liste[index];
      }
      const Posten& eintrag = *genommen;

      Posten ergebnis = eintrag;
      bool aufgegeben = false;
      try {
        if (beginnt) beginnt(eintrag);
        const std::optional<float> gain = daempfung(eintrag, daempfungen);
        Fortschritt fortschritt;
        if (fortschrittJe) {
          const Kennung id = eintrag.id();
          fortschritt = [&fortschrittJe, id](double f) { fortschrittJe(id, f); };
        }
        ergebnis = wandle(eintrag, einstellungen, gain, mitAufgeben(aufgeben, std::move(fortschritt)), &aufgegeben);
        (void)quelle;
        if (aufgegeben) return;  // the item stays as it is in the list; this worker takes no more
        if (nachbehandlung) ergebnis = nachbehandlung(ergebnis);
      } catch (const std::exception& e) {
        ergebnis.absicht = Absicht::fehler;
        ergebnis.bemerkung = e.what();
      } catch (...) {
        ergebnis.absicht = Absicht::fehler;
        ergebnis.bemerkung = lok("fehler.unbekannt");
      }

      int zahl;
      {
        std::lock_guard<std::mutex> h(schloss);
        liste[index] = ergebnis;
        zahl = ++fertigGezaehlt;
      }
      if (beendet) {
        try {
          beendet(zahl, ergebnis);
        } catch (...) {
          // The item is stored; a failing listener changes nothing about it.
        }
      }
    }
  };
  aufArbeitern(n, arbeiter);
  return liste;
}

// ---------------------------------------------------------------------------
// Per-album attenuation

std::optional<float> daempfung(const Posten& fuer, const Daempfungen& aus) {
  if (aus.empty()) return std::nullopt;
  const auto it = aus.find(albumkennung(fuer));
  if (it == aus.end()) return std::nullopt;
  return it->second;
}

Daempfungen daempfungJeAlbum(const std::vector<Posten>& posten, const Einstellungen& einstellungen,
                             const DaempfungsFortschritt& fortschritt) {
  return daempfungJeAlbum(posten, einstellungen, fortschritt, std::nullopt);
}

namespace {

// The result of an item that an earlier run converted: the item itself when
// it is one, else a marked file at its result's place beside it or in the
// library. None for anything else.
std::optional<std::string> vorhandenesErgebnis(const Posten& p, const Einstellungen& einstellungen) {
  if (p.absicht == Absicht::bereitsUmgestimmt) return p.pfad;
  if (p.absicht != Absicht::zielVorhanden) return std::nullopt;
  std::vector<std::string> orte{zielFuer(p, einstellungen)};
  if (einstellungen.einpflegenNach) {
    Posten kopie = p;
    kopie.ergebnisPfad = orte.front();
    if (auto dort = Einpflegen::zielweg(kopie, *einstellungen.einpflegenNach,
                                        einstellungen.einpflegenMuster.value_or(Einpflegen::musterVorgabe),
                                        einstellungen.zielAnzeige()))
      orte.push_back(*dort);
  }
  for (const std::string& o : orte)
    if (Dateien::istDatei(o)) return o;
  return std::nullopt;
}

}  // namespace

Daempfungen fruehereAlbumDaempfungen(const std::vector<Posten>& posten, const Einstellungen& einstellungen) {
  Daempfungen aus;
  const std::string ziel = Texte::formatiere("%.1f", einstellungen.zielA4);
  for (const Posten& p : posten) {
    const std::optional<std::string> ergebnis = vorhandenesErgebnis(p, einstellungen);
    if (!ergebnis) continue;
    const std::optional<std::string> daten = Metadaten::herkunftsDatenVon(*ergebnis);
    if (!daten || Metadaten::herkunftsWert(*daten, "auf") != ziel) continue;  // none, or for another target
    const std::optional<float> g = Metadaten::albumDaempfungAus(*daten);
    if (!g) continue;  // a result of an older version, or of a file without an album
    const std::string schluessel = albumkennung(p);
    if (schluessel.rfind("datei:", 0) == 0) continue;  // no album
    const auto [it, neu] = aus.emplace(schluessel, *g);
    if (!neu) it->second = std::min(it->second, *g);  // results that disagree: the stronger attenuation
  }
  return aus;
}

namespace {

// The pass; `aufgeben` (the command line's Ctrl-C) is also asked while an
// entry is measured, and gives that entry up at once.
Daempfungen daempfungJeAlbumMit(const std::vector<Posten>& posten, const Einstellungen& einstellungen,
                                const DaempfungsFortschritt& fortschritt, std::optional<int> gleichzeitig,
                                const Abbrechen& abbrechen, const Abbrechen& aufgeben) {
  // An album that has results in place keeps their attenuation; its other
  // tracks need no peak pass.
  const Daempfungen frueher = fruehereAlbumDaempfungen(posten, einstellungen);
  std::vector<const Posten*> arbeit;
  for (const Posten& p : posten)
    if (p.absicht == Absicht::umrechnen && (frueher.empty() || !frueher.count(albumkennung(p)))) arbeit.push_back(&p);

  setzeKennung();
  const int gesamt = static_cast<int>(arbeit.size());
  int n = gleichzeitig ? *gleichzeitig : empfohleneGleichzeitigkeit();
  n = std::max(1, std::min(n, gesamt));

  std::mutex schloss;
  std::map<std::string, float> spitzen;
  size_t naechsterPlatz = 0;
  int fertigGezaehlt = 0;

  const Fortschritt messfortschritt = mitAufgeben(aufgeben, {});
  aufArbeitern(n, [&]() {
    for (;;) {
      if (soll(abbrechen)) return;
      const Posten* p;
      {
        std::lock_guard<std::mutex> h(schloss);
        if (naechsterPlatz >= arbeit.size()) return;
        p = arbeit[naechsterPlatz++];
      }
      try {
        const std::optional<double> q = p->quelleZumRechnen();
        if (q && std::isfinite(*q) && *q > 0) {
          const Umrechnung::Ergebnis e =
              Umrechnung::rechne(p->pfad, std::string(), einstellungen.zielA4 / *q, std::nullopt, true, std::nullopt,
                                 messfortschritt);
          const std::string schluessel = albumkennung(*p);
          std::lock_guard<std::mutex> h(schloss);
          float& s = spitzen[schluessel];
          s = std::max(s, e.spitzeNachher);
        }
      } catch (...) {
        // A file that cannot be measured contributes no peak.
      }
      if (soll(aufgeben)) return;  // given up: not counted as examined
      int zahl;
      {
        std::lock_guard<std::mutex> h(schloss);
        zahl = ++fertigGezaehlt;
      }
      if (fortschritt) {
        try {
          fortschritt(zahl, gesamt);
        } catch (...) {
        }
      }
    }
  });

  Daempfungen ergebnis = frueher;
  for (const auto& [schluessel, p] : spitzen)
    ergebnis[schluessel] = Umrechnung::daempfungFuer(p);  // the conversion's own rule, on the album's peak
  return ergebnis;
}

}  // namespace

Daempfungen daempfungJeAlbum(const std::vector<Posten>& posten, const Einstellungen& einstellungen,
                             const DaempfungsFortschritt& fortschritt, std::optional<int> gleichzeitig,
                             const Abbrechen& abbrechen) {
  return daempfungJeAlbumMit(posten, einstellungen, fortschritt, gleichzeitig, abbrechen, {});
}

Daempfungen daempfungJeAlbumBisHalt(const std::vector<Posten>& posten, const Einstellungen& einstellungen,
                                    const DaempfungsFortschritt& fortschritt, const Abbrechen& halt) {
  return daempfungJeAlbumMit(posten, einstellungen, fortschritt, std::nullopt, halt, halt);
}

}  // namespace Auftrag
