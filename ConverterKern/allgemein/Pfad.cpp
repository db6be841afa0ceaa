/*
 * Brings paths and names into forms that can be compared, and joins or resolves them. The forms
 * build on each other: standardisiert cleans the spelling, vergleichsform adds composition and
 * lower case, and the equality and lies-below tests then compare plain strings. Two functions ask
 * the file system: namensform, to choose between two of these forms, and aufgeloest, to follow
 * links.
 */
#include "ConverterKern/allgemein/Pfad.h"

#include <sys/stat.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "ConverterKern/allgemein/plattform/Namensfaltung.h"
#include "TovraneCore/Utf8.h"
#include "TovraneCore/plattform/Heimordner.h"
#include "TovraneCore/Pfadteile.h"

namespace Pfad {

namespace {

bool nurAscii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}


}  // namespace

std::string standardisiert(std::string_view pfad) {
  if (pfad.empty()) return {};
  std::string p(pfad);
  // "~anna/x" fails this test and stays a relative name. With the home "/home/hanna", "~/Musik/"
  // becomes "/home/hanna/Musik/" here and loses its last slash in the smoothing below. Without a
  // known home the tilde stays.
  if (p[0] == '~' && (p.size() == 1 || p[1] == '/')) {
    const std::string h = Heimordner::eigener();
    if (!h.empty()) p = h + p.substr(1);
  }
  return Pfadteile::geglaettet(p);
}

std::string nfc(std::string_view text) {
  if (nurAscii(text) || !Utf8::gueltig(text)) return std::string(text);
  UErrorCode fehler = U_ZERO_ERROR;
  const icu::Normalizer2* n = icu::Normalizer2::getNFCInstance(fehler);
  if (U_FAILURE(fehler) || !n) return std::string(text);
  const icu::UnicodeString u = Utf8::alsUnicode(text);
  if (n->isNormalized(u, fehler) && U_SUCCESS(fehler)) return std::string(text);
  // The check above may have left an error code, and ICU functions do nothing when handed a
  // failure, so normalize needs a cleared one.
  fehler = U_ZERO_ERROR;
  const icu::UnicodeString aus = n->normalize(u, fehler);
  if (U_FAILURE(fehler)) return std::string(text);
  return Utf8::alsUtf8(aus);
}

std::string klein(std::string_view text) { return Utf8::klein(text); }

std::string nfcKlein(std::string_view text) { return klein(nfc(text)); }

std::string vergleichsform(std::string_view pfad) {
  // Lower-casing may decompose (e.g. U+0130), so compose once more after it.
  return nfc(klein(nfc(standardisiert(pfad))));
}

bool gleicherOrt(std::string_view a, std::string_view b) { return vergleichsform(a) == vergleichsform(b); }

namespace {
bool beginntMitOrdner(const std::string& p, const std::string& o) {
  if (o.empty()) return false;
  // The root already ends in the separator, so the general test below would look for "//" and miss
  // "/a".
  if (o == "/") return p.size() > 1 && p[0] == '/';
  // The byte after the prefix must be the separator: "/Musik/a.flac" begins with "/M", but has "u"
  // there.
  return p.size() > o.size() + 1 && p.compare(0, o.size(), o) == 0 && p[o.size()] == '/';
}
}  // namespace

bool liegtUnter(std::string_view pfad, std::string_view ordner) {
  return beginntMitOrdner(standardisiert(pfad), standardisiert(ordner));
}

bool liegtUnterOhneFall(std::string_view pfad, std::string_view ordner) {
  return beginntMitOrdner(vergleichsform(pfad), vergleichsform(ordner));
}

int vergleicheSchlicht(std::string_view a, std::string_view b) {
  // UTF-8 byte order is Unicode scalar order.
  const std::string x = nfc(a), y = nfc(b);
  const int r = std::memcmp(x.data(), y.data(), std::min(x.size(), y.size()));
  if (r != 0) return r < 0 ? -1 : 1;
  if (x.size() == y.size()) return 0;
  return x.size() < y.size() ? -1 : 1;
}

std::string verbinde(std::string_view ordner, std::string_view name) {
  while (!name.empty() && name.front() == '/') name.remove_prefix(1);
  while (name.size() > 0 && name.back() == '/') name.remove_suffix(1);
  while (ordner.size() > 1 && ordner.back() == '/') ordner.remove_suffix(1);
  if (ordner.empty()) return std::string(name);
  if (name.empty()) return std::string(ordner);
  if (ordner == "/") return "/" + std::string(name);
  std::string aus(ordner);
  aus += '/';
  aus += name;
  return aus;
}

std::string namensform(std::string_view pfad) {
  const std::string s = standardisiert(pfad);
  std::string ordner = std::string(Pfadteile::ohneName(s));
  struct stat st {};
  // Climbs to the nearest folder that exists: for "/M/neu/tief/x.flac" with only "/M" present it
  // asks "/M/neu/tief", "/M/neu", then "/M".
  while (!ordner.empty() && ::stat(ordner.c_str(), &st) != 0) {
    const std::string hoeher = std::string(Pfadteile::ohneName(ordner));
    // The root is its own parent, so without this the loop would not end there.
    if (hoeher == ordner) break;
    ordner = hoeher;
  }
  // A relative path may run out of folders; the working directory then decides.
  if (Namensfaltung::faltetGrossKlein(ordner.empty() ? "." : ordner)) return vergleichsform(s);
  return s;
}

std::string aufgeloest(std::string_view pfad) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path p{std::string(pfad)};
  // weakly_canonical can leave a path relative when not even its first part exists, so it is
  // anchored beforehand.
  if (p.is_relative()) {
    const fs::path hier = fs::current_path(ec);
    if (!ec) p = hier / p;
  }
  ec.clear();
  const fs::path w = fs::weakly_canonical(p, ec);
  if (ec) return standardisiert(p.string());
  std::string s = w.string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

}  // namespace Pfad
