#include "QuenlarConverter/kommandozeile/Ausgabe.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <mutex>
#include <vector>

#include "TovraneCore/Utf8.h"
#include "TovraneCore/Dateien.h"

namespace Ausgabe {

namespace {

std::mutex& schloss() {
  static std::mutex m;
  return m;
}
std::atomic<int> ausFd{STDOUT_FILENO};
std::atomic<int> fehlerFd{STDERR_FILENO};

// The first error of writing standard output (0: none). Guarded by schloss().
int ausFehlerNummer = 0;

// The progress line on a terminal. Guarded by schloss().
struct Standzeile {
  std::string text;    // what it shows, already cut to the terminal's width
  size_t breite = 0;   // its width in characters
  bool sichtbar = false;
};
Standzeile stand_;

bool istTerminal(int fd) { return ::isatty(fd) == 1; }

// Characters that fit on one line of the terminal at `fd`, leaving the last
// column free so that the line never wraps.
size_t spaltenVon(int fd) {
  struct winsize w {};
  if (::ioctl(fd, TIOCGWINSZ, &w) == 0 && w.ws_col > 1) return static_cast<size_t>(w.ws_col) - 1;
  return 79;
}

bool roh(int fd, std::string_view text) { return Dateien::schreibeGanz(fd, text.data(), text.size()); }

// The progress line wiped (cursor at the start of the empty line).
void wischeStand(int fd) {
  if (!stand_.sichtbar) return;
  (void)roh(fd, "\r" + std::string(stand_.breite, ' ') + "\r");
  stand_.sichtbar = false;
}

void zeigeStand(int fd) {
  if (stand_.text.empty()) return;
  (void)roh(fd, "\r" + stand_.text);
  stand_.sichtbar = true;
}

// One write loop under the lock: a short write is continued, an interrupted
// one repeated. A progress line on the terminal steps aside for the text and
// comes back under it once the text has ended its line.
void schreibe(int fd, std::string_view a, std::string_view b) {
  std::string ganz;
  std::string_view stueck = a;
  if (!b.empty()) {
    ganz.reserve(a.size() + b.size());
    ganz.append(a).append(b);
    stueck = ganz;
  }
  std::lock_guard<std::mutex> g(schloss());
  const int standFd = fehlerFd.load();
  const bool stoert = stand_.sichtbar && (fd == standFd || istTerminal(fd));
  if (stoert) wischeStand(standFd);
  const bool gut = roh(fd, stueck);
  if (!gut && fd == ausFd.load() && ausFehlerNummer == 0) ausFehlerNummer = errno != 0 ? errno : EIO;
  if (stoert && !stueck.empty() && stueck.back() == '\n') zeigeStand(standFd);
}

}  // namespace

void aus(std::string_view text) { schreibe(ausFd.load(), text, {}); }
void fehler(std::string_view text) { schreibe(fehlerFd.load(), text, {}); }
void ausZeile(std::string_view text) { schreibe(ausFd.load(), text, "\n"); }
void fehlerZeile(std::string_view text) { schreibe(fehlerFd.load(), text, "\n"); }

void stand(std::string_view text) {
  const int fd = fehlerFd.load();
  std::lock_guard<std::mutex> g(schloss());
  if (!istTerminal(fd)) {
    std::string zeile(text);
    zeile += '\n';
    (void)roh(fd, zeile);
    return;
  }
  std::string neu = anfang(text, spaltenVon(fd));
  const size_t breite = zeichenzahl(neu);
  std::string zeile = "\r" + neu;
  if (stand_.sichtbar && stand_.breite > breite) zeile.append(stand_.breite - breite, ' ');
  (void)roh(fd, zeile);
  stand_.text = std::move(neu);
  stand_.breite = std::max(breite, stand_.sichtbar ? stand_.breite : 0);
  stand_.sichtbar = true;
}

void standEnde() {
  std::lock_guard<std::mutex> g(schloss());
  if (istTerminal(fehlerFd.load())) wischeStand(fehlerFd.load());
  stand_ = Standzeile();
}

std::string zaehler(std::string_view was, int k, int n) {
  return "  " + std::string(was) + " " + std::to_string(k) + "/" + std::to_string(n);
}

void Zaehlwerk::zeige(int k, int n) {
  std::lock_guard<std::mutex> g(schloss_);
  if (k <= gezeigt_) return;
  gezeigt_ = k;
  stand(zaehler(was_, k, n));
}

int ausFehler() {
  std::lock_guard<std::mutex> g(schloss());
  return ausFehlerNummer;
}

void umleiten(int aus, int fehler) {
  ausFd.store(aus < 0 ? STDOUT_FILENO : aus);
  fehlerFd.store(fehler < 0 ? STDERR_FILENO : fehler);
  std::lock_guard<std::mutex> g(schloss());
  ausFehlerNummer = 0;
  stand_ = Standzeile();
}

std::size_t zeichenzahl(std::string_view text) { return Utf8::graphemGrenzen(text).size() - 1; }

std::string anfang(std::string_view text, std::size_t hoechstens) {
  const std::vector<size_t> g = Utf8::graphemGrenzen(text);
  if (g.size() - 1 <= hoechstens) return std::string(text);
  return std::string(text.substr(0, g[hoechstens]));
}

std::string spalte(std::string_view text, std::size_t schnitt, std::size_t breite) {
  std::string r = anfang(text, schnitt);
  const size_t n = zeichenzahl(r);
  if (n < breite) r.append(breite - n, ' ');
  return r;
}

}  // namespace Ausgabe
