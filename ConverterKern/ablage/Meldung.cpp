// Notice files: one path per line, in hidden folders of the library.
#include "ConverterKern/ablage/Meldung.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

#include "ConverterKern/allgemein/Pfad.h"
#include "ConverterKern/allgemein/Sprache.h"
#include "ConverterKern/ablage/Verschieben.h"
#include "TovraneCore/Utf8.h"
#include "TovraneCore/Dateien.h"
#include "TovraneCore/Zeit.h"
#include "TovraneCore/Zwischendatei.h"
#include "TovraneCore/plattform/Deskriptor.h"

namespace Meldung {

const std::string ordnername = ".quenlar-neu";
const std::string ordnernameWeg = ".quenlar-weg";

namespace {

std::optional<std::string> liesText(const std::string& pfad) {
  struct stat st {};
  // lstat does not follow links, so a link under this name counts as no list; the later rename
  // then replaces the link and not the file it points to.
  if (::lstat(pfad.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  std::optional<std::string> t = Dateien::lies(pfad);
  if (!t || !Utf8::gueltig(*t)) return std::nullopt;
  return t;
}

// Writes `text` under a hidden temporary name in the file's folder and
// renames it over the file, so a reader sees the old or the new list. The
// hidden file is locked until it has its name (TovraneCore/Zwischendatei.h).
bool schreibeAtomar(const std::string& datei, const std::string& text) {
  // One generator per thread, seeded once, needs no lock.
  static thread_local std::mt19937 zufall{std::random_device{}()};
  // Eight hex digits and the closing zero byte.
  char marke[9];
  std::snprintf(marke, sizeof marke, "%08x", unsigned(zufall()));
  // Same folder, therefore same file system, which rename needs. "x.txt" becomes something like
  // ".x.txt.0a1b2c3d.teil".
  const std::string tmp = Pfad::verbinde(Pfadteile::ohneName(datei),
                                         "." + Pfadteile::name(datei) + "." + marke + ".teil");
  Deskriptor fd(Zwischendatei::legeAn(tmp, O_WRONLY, 0644));
  if (!fd.offen()) return false;
  bool gut = Dateien::schreibeGanz(fd.get(), text.data(), text.size());
  // The content must reach the disk before the rename; otherwise a crash could leave the final
  // name on an incomplete list.
  if (gut && ::fsync(fd.get()) != 0) gut = false;
  if (gut && ::rename(tmp.c_str(), datei.c_str()) != 0) gut = false;
  // After any failed step the hidden file goes and the previous list stays as it was.
  if (!gut) {
    ::unlink(tmp.c_str());
    return false;
  }
  fd.schliesse();
  // Syncing the folder makes the rename itself durable. A failure here is ignored, since the new
  // list already has its name.
  const int d = ::open(Pfadteile::ohneName(datei).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (d >= 0) {
    ::fsync(d);
    ::close(d);
  }
  return true;
}

}  // namespace

std::string ordner(const std::string& in) { return Pfad::verbinde(in, ordnername); }
std::string ordnerWeg(const std::string& in) { return Pfad::verbinde(in, ordnernameWeg); }

// The name resolves to whole seconds, so two calls within one second get the same file, which
// schreibe extends instead of replacing.
std::string dateiname(std::chrono::system_clock::time_point zeitpunkt) {
  return Zeit::ortszeit(zeitpunkt, "%Y-%m-%d-%H%M%S") + ".txt";
}

bool passtInZeile(const std::string& pfad) {
  return pfad.find('\n') == std::string::npos && pfad.find('\r') == std::string::npos && Utf8::gueltig(pfad);
}

std::string hinweisAusgelassen(const std::string& pfad) {
  std::string sichtbar;
  // Every branch moves `i` on by at least one byte, so the loop ends on any input.
  for (size_t i = 0; i < pfad.size();) {
    const char c = pfad[i];
    if (c == '\n') {
      sichtbar += "\\n";
      ++i;
    } else if (c == '\r') {
      sichtbar += "\\r";
      ++i;
    } else if (const size_t n = Utf8::sequenzLaenge(pfad, i); n > 0) {
      sichtbar.append(pfad, i, n);
      // A valid sequence is copied whole; a stray byte advances by one only, so the bytes after it
      // are judged afresh.
      i += n;
    } else {
      char t[8];
      // Without the cast a signed char such as 0xE4 would be widened as a negative number and
      // print as FFFFFFE4, too long for the buffer.
      std::snprintf(t, sizeof t, "\\x%02X", static_cast<unsigned char>(c));
      sichtbar += t;
      ++i;
    }
  }
  return lok("meldung.ausgelassen", sichtbar);
}

std::optional<std::string> schreibe(const std::vector<std::string>& pfade, const std::string& in,
                                    std::chrono::system_clock::time_point zeitpunkt, const std::string& verzeichnis,
                                    std::vector<std::string>* ausgelassen) {
  std::vector<std::string> neu;
  std::set<std::string> gesehen;
  for (const std::string& p : pfade) {
    const std::string s = Pfad::standardisiert(p);
    if (s.empty()) continue;
    if (!passtInZeile(s)) {
      // The caller gets the path as it was given, not the standardised form. This happens before
      // the test for repeats, so a repeated unfit path is reported each time.
      if (ausgelassen) ausgelassen->push_back(p);
      continue;
    }
    // As the names are on disk: a name stored decomposed stays so, or the
    // line would name a file that does not exist.
    if (!gesehen.insert(s).second) continue;
    // The set only detects repeats; this vector keeps the order of first appearance.
    neu.push_back(s);
  }
  // Leaves before the folder is made, so a run with nothing to report creates neither folder nor
  // file. `ausgelassen` may be filled all the same.
  if (neu.empty()) return std::nullopt;
  const std::string ordnerPfad = Pfad::verbinde(in, verzeichnis);
  try {
    Verschieben::ordnerAnlegen(ordnerPfad);
  } catch (const Verschieben::Fehler&) {
    return std::nullopt;
  }
  const std::string datei = Pfad::verbinde(ordnerPfad, dateiname(zeitpunkt));
  std::vector<std::string> zeilen;
  // Existing lines keep their place and only unknown ones follow: a file with A and B, extended by
  // B and C, becomes A, B, C.
  if (const std::optional<std::string> alt = liesText(datei)) {
    std::istringstream ein(*alt);
    std::string z;
    while (std::getline(ein, z))
      if (!z.empty()) zeilen.push_back(z);
    // Need not grow during the loop below, because `neu` holds no repeats itself.
    const std::set<std::string> da(zeilen.begin(), zeilen.end());
    for (const std::string& n : neu)
      if (!da.count(n)) zeilen.push_back(n);
  } else {
    zeilen = neu;
  }
  std::string text;
  // The whole list is written again, each line closed by a line feed, also the last.
  for (const std::string& z : zeilen) text += z + "\n";
  if (!schreibeAtomar(datei, text)) return std::nullopt;
  return datei;
}

std::optional<std::string> schreibeEntfernt(const std::vector<std::string>& pfade, const std::string& in,
                                            std::chrono::system_clock::time_point zeitpunkt,
                                            std::vector<std::string>* ausgelassen) {
  // Both kinds of notice can share a file name for the same second; the separate folder keeps them
  // from being merged.
  return schreibe(pfade, in, zeitpunkt, ordnernameWeg, ausgelassen);
}

}  // namespace Meldung
