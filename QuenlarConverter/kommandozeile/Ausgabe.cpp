#include "QuenlarConverter/kommandozeile/Ausgabe.h"

#include <unistd.h>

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

// One write loop under the lock: a short write is continued, an interrupted
// one repeated; a closed stream loses the text (nothing else to tell it to).
void schreibe(int fd, std::string_view a, std::string_view b) {
  std::string ganz;
  std::string_view stueck = a;
  if (!b.empty()) {
    ganz.reserve(a.size() + b.size());
    ganz.append(a).append(b);
    stueck = ganz;
  }
  std::lock_guard<std::mutex> g(schloss());
  (void)Dateien::schreibeGanz(fd, stueck.data(), stueck.size());
}

}  // namespace

void aus(std::string_view text) { schreibe(ausFd.load(), text, {}); }
void fehler(std::string_view text) { schreibe(fehlerFd.load(), text, {}); }
void ausZeile(std::string_view text) { schreibe(ausFd.load(), text, "\n"); }
void fehlerZeile(std::string_view text) { schreibe(fehlerFd.load(), text, "\n"); }

void umleiten(int aus, int fehler) {
  ausFd.store(aus < 0 ? STDOUT_FILENO : aus);
  fehlerFd.store(fehler < 0 ? STDERR_FILENO : fehler);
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
