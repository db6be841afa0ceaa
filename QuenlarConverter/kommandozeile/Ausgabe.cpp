#include "QuenlarConverter/kommandozeile/Ausgabe.h"

#include <unicode/brkiter.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <mutex>
#include <vector>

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
  const char* p = stueck.data();
  size_t rest = stueck.size();
  while (rest > 0) {
    const ssize_t n = ::write(fd, p, rest);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    p += n;
    rest -= static_cast<size_t>(n);
  }
}

bool gueltigesUtf8(std::string_view s) {
  int32_t i = 0;
  const int32_t n = static_cast<int32_t>(s.size());
  while (i < n) {
    UChar32 c;
    U8_NEXT(reinterpret_cast<const uint8_t*>(s.data()), i, n, c);
    if (c < 0) return false;
  }
  return true;
}

// Byte offsets where the user-perceived characters of `s` begin, plus the end.
std::vector<size_t> grenzen(std::string_view s) {
  std::vector<size_t> out;
  if (s.empty()) {
    out.push_back(0);
    return out;
  }
  if (!gueltigesUtf8(s) || s.size() > static_cast<size_t>(INT32_MAX)) {
    for (size_t i = 0; i < s.size(); ++i)
      if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) out.push_back(i);
    out.push_back(s.size());
    return out;
  }
  const icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
  UErrorCode st = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), st));
  if (U_FAILURE(st) || !it) {
    for (size_t i = 0; i < s.size(); ++i)
      if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) out.push_back(i);
    out.push_back(s.size());
    return out;
  }
  it->setText(u);
  // Map UTF-16 offsets back to UTF-8 byte offsets as the boundaries come.
  int32_t u16 = 0;
  size_t u8 = 0;
  for (int32_t g = it->first(); g != icu::BreakIterator::DONE; g = it->next()) {
    while (u16 < g) {
      const UChar32 c = u.char32At(u16);
      u16 += U16_LENGTH(c);
      u8 += static_cast<size_t>(U8_LENGTH(c));
    }
    out.push_back(u8);
  }
  if (out.empty() || out.back() != s.size()) out.push_back(s.size());
  return out;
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

std::size_t zeichenzahl(std::string_view text) { return grenzen(text).size() - 1; }

std::string anfang(std::string_view text, std::size_t hoechstens) {
  const std::vector<size_t> g = grenzen(text);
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
