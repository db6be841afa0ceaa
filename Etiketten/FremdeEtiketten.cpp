/*
 * Turns the metadata items of a source file into Vorbis-style fields and one cover picture. lies
 * gets the items from FremdPlattform and passes them to ausPosten, which finds a field name for
 * each item, picks a way to read its value, and stores it through speichere, where names are made
 * legal and the first value wins. Pictures are collected on the way and the cover is chosen after
 * the last item. Damage does not stop the reading: it is recorded in the result, and hinweise
 * turns it into notes.
 */
#include "Etiketten/FremdeEtiketten.h"

#include <unicode/translit.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "Etiketten/EtikettenSprache.h"
#include "Etiketten/flac/FlacBild.h"
#include "TovraneCore/Dateien.h"
#include "Etiketten/flac/FlacText.h"
#include "TovraneCore/Utf8.h"
#include "Etiketten/plattform/Bildkopf.h"
#include "Etiketten/plattform/Metadatenposten.h"

namespace FremdeEtiketten {
namespace {

using FremdPlattform::Metadatenposten;

// Common key -> field name. Built once on first use (thread-safe static).
const std::unordered_map<std::string, std::string>& ausCommon() {
  static const std::unordered_map<std::string, std::string> t = {
      {"title", "TITLE"},        {"artist", "ARTIST"},         {"albumName", "ALBUM"},
      {"creator", "COMPOSER"},   {"type", "GENRE"},            {"publisher", "ORGANIZATION"},
      {"creationDate", "DATE"},  {"description", "DESCRIPTION"}, {"copyrights", "COPYRIGHT"},
  };
  return t;
}

// Item key (last identifier segment, or the item's own key) -> field name:
// ID3v2 frame ids, M4A atom names ("%A9" is the byte A9 that begins the
// four-character codes, as it stands percent-encoded in identifiers), and the
// names the text chunks of WAV and AIFF files are presented under.
const std::unordered_map<std::string, std::string>& ausKennung() {
  static const std::unordered_map<std::string, std::string> t = {
      {"TYER", "DATE"},
      {"TDRC", "DATE"},
      {"TRCK", "TRACKNUMBER"},
      {"TPOS", "DISCNUMBER"},
      {"TPE2", "ALBUMARTIST"},
      {"TCOM", "COMPOSER"},
      {"TCON", "GENRE"},
      {"COMM", "COMMENT"},
      {"TBPM", "BPM"},
      {"TPUB", "ORGANIZATION"},
      {"TCOP", "COPYRIGHT"},
      {"%A9day", "DATE"},
      {"trkn", "TRACKNUMBER"},
      {"disk", "DISCNUMBER"},
      {"aART", "ALBUMARTIST"},
      {"%A9wrt", "COMPOSER"},
      {"%A9gen", "GENRE"},
      {"%A9cmt", "COMMENT"},
      {"tmpo", "BPM"},
      {"cprt", "COPYRIGHT"},
      {"info-title", "TITLE"},
      {"info-artist", "ARTIST"},
      {"info-album", "ALBUM"},
      {"info-composer", "COMPOSER"},
      {"info-genre", "GENRE"},
      {"info-year", "DATE"},
      {"info-recorded date", "DATE"},
      {"info-track number", "TRACKNUMBER"},
      {"info-comments", "COMMENT"},
      {"info-lyricist", "COMPOSER"},
      {"info-subtitle", "SUBTITLE"},
  };
  return t;
}

constexpr std::string_view freiformPraefix = "com.apple.iTunes.";

// The last non-empty part between slashes: "a/b" and "a/b/" both give "b", while "/" and an empty
// identifier give none.
std::optional<std::string> letztesSegment(const std::optional<std::string>& kennung) {
  if (!kennung) return std::nullopt;
  std::optional<std::string> letztes;
  size_t anfang = 0;
  while (anfang <= kennung->size()) {
    size_t ende = kennung->find('/', anfang);
    if (ende == std::string::npos) ende = kennung->size();
    if (ende > anfang) letztes = kennung->substr(anfang, ende - anfang);
    anfang = ende + 1;
  }
  return letztes;
}

std::optional<std::string> gefunden(const std::unordered_map<std::string, std::string>& tabelle,
                                    const std::optional<std::string>& schluessel) {
  if (!schluessel) return std::nullopt;
  const auto it = tabelle.find(*schluessel);
  if (it == tabelle.end()) return std::nullopt;
  return it->second;
}

// The item's attribute `name`, when it has one.
std::optional<std::string> attribut(const Metadatenposten& p, std::string_view name) {
  if (!p.extraAttributes) return std::nullopt;
  const auto e = p.extraAttributes->find(std::string(name));
  if (e == p.extraAttributes->end()) return std::nullopt;
  return e->second;
}

// The name TagLib's property map gives a user text frame or freeform item.
std::optional<std::string> eigenschaft(const Metadatenposten& p) {
  return attribut(p, FremdPlattform::eigenschaftAttribut);
}

// The sources are tried from general to special: common key, identifier segment, the item's own
// key, and last the freeform prefix. The first hit decides, so changing the order can change the
// field of an item that has several of them.
std::optional<std::string> namensuche(const Metadatenposten& p, const std::optional<std::string>& segment) {
  if (auto n = gefunden(ausCommon(), p.commonKey)) return n;
  if (auto n = gefunden(ausKennung(), segment)) return n;
  if (auto n = gefunden(ausKennung(), p.key)) return n;
  if (segment && segment->rfind(freiformPraefix, 0) == 0) {
    std::optional<std::string> name = feldnameAusFreiform(*segment);
    // The property name replaces the one from the identifier, but only when feldnameAusFreiform
    // accepted the item. A name refused there stays refused, whatever the property says.
    if (const auto e = eigenschaft(p); name && e) name = feldnameAusTxxx(*e);
    return name;
  }
  return std::nullopt;
}

// Loudness fields describe the source's audio, not the result's: they never
// pass. Every other name is made a legal Vorbis name first.
// An item of several values keeps them apart in `mehrfach` as well.
void speichere(Gelesen& aus, const std::string& name, const std::string& wert,
               const std::vector<std::string>& werte = {}) {
  // Leaving early keeps an empty value from occupying the field, so a later item can still fill
  // it. The loudness test further down is given the legal name, in which ASCII case and outer
  // spaces are already evened out.
  if (wert.empty()) return;
  const std::optional<std::string> legal = vorbisName(name);
  if (!legal || Metadaten::istLautheitsfeld(*legal)) return;
  // The first non-empty value of a field wins.
  if (aus.etiketten.emplace(*legal, wert).second && werte.size() > 1) aus.mehrfach.emplace(*legal, werte);
}

int hexwert(char z) {
  if (z >= '0' && z <= '9') return z - '0';
  if (z >= 'A' && z <= 'F') return z - 'A' + 10;
  if (z >= 'a' && z <= 'f') return z - 'a' + 10;
  return -1;
}

// Percent-decoding; none when a "%" is not followed by two hex digits or the
// result is no valid UTF-8.
std::optional<std::string> prozentDekodiert(std::string_view text) {
  std::string aus;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      aus += text[i];
      continue;
    }
    // Both digits have to be inside the text: "%41" passes, "%4" at the end does not.
    if (i + 2 >= text.size()) return std::nullopt;
    const int hoch = hexwert(text[i + 1]), tief = hexwert(text[i + 2]);
    if (hoch < 0 || tief < 0) return std::nullopt;
    aus += static_cast<char>(hoch * 16 + tief);
    // Skips the two digits; the loop's own step skips the "%".
    i += 2;
  }
  // Checked on the whole result, since one character may be spread over several escapes, as in
  // "%C3%A9".
  if (!Metadaten::istUtf8(aus)) return std::nullopt;
  return aus;
}

bool beginntMit(std::string_view text, std::string_view anfang) {
  return text.size() >= anfang.size() && text.substr(0, anfang.size()) == anfang;
}

}  // namespace

// Works in two passes. The loop settles a name and a way (weg) for each item, then stores text at
// once and only collects pictures. The choice among pictures has to wait for the end, because a
// later front cover beats an earlier picture. Weg::text and Weg::zaehler are set only where name
// holds a value, which the dereferences in the switch rely on.
Gelesen ausPosten(const std::vector<Metadatenposten>& posten) {
  Gelesen aus;
  std::vector<Kandidat> kandidaten;
  for (const Metadatenposten& p : posten) {
    const std::optional<std::string> segment = letztesSegment(p.identifier);
    std::optional<std::string> name = namensuche(p, segment);
    enum class Weg { text, zaehler, bild, nutzertext, keiner } weg = Weg::keiner;
    // For these items the key is the field name itself and replaces whatever the tables found.
    if (p.identifier && beginntMit(*p.identifier, "eigenschaft/")) {
      name = p.key;
      weg = name ? Weg::text : Weg::keiner;
    } else if (p.commonKey && *p.commonKey == "artwork") {
      // Tested before the segment, so a picture is recognised by its common key even without an
      // identifier.
      weg = Weg::bild;
    } else if (!segment) {
      weg = name ? Weg::text : Weg::keiner;
    } else if (*segment == "APIC" || *segment == "covr") {
      weg = Weg::bild;
    } else if (name) {
      // These two hold their numbers as binary data, which zaehlwerk decodes; the other named
      // items are read as text.
      weg = (*segment == "trkn" || *segment == "disk") ? Weg::zaehler : Weg::text;
    } else {
      weg = *segment == "TXXX" ? Weg::nutzertext : Weg::keiner;
    }

    if (weg == Weg::nutzertext) {
      const std::optional<std::string> info = attribut(p, FremdPlattform::infoAttribut);
      // Without the info attribute the item is dropped, even if it has a property name. With both
      // present, the property name is preferred.
      if (!info) continue;
      name = feldnameAusTxxx(eigenschaft(p).value_or(*info));
      if (!name) continue;
      weg = Weg::text;
    }
    switch (weg) {
      case Weg::text:
        if (p.stringValue) speichere(aus, *name, *p.stringValue, p.werte);
        break;
      case Weg::zaehler:
        // Data that zaehlwerk refuses stores nothing, so the field stays free for a later item.
        if (p.dataValue && !p.dataValue->empty())
          if (auto z = zaehlwerk(*p.dataValue)) speichere(aus, *name, *z);
        break;
      case Weg::bild: {
        if (!p.dataValue || p.dataValue->empty()) break;
        kandidaten.push_back(
            Kandidat{attribut(p, FremdPlattform::bildartAttribut), *p.dataValue, attribut(p, "MIME")});
        break;
      }
      default:
        break;
    }
  }
  // A picture that does not decode as the type it claims is no cover: it
  // is left out (and counted), and the choice falls on the others.
  const size_t vorher = kandidaten.size();
  std::erase_if(kandidaten, [](const Kandidat& k) { return !Metadaten::stimmtBild(k.daten, k.mime.value_or("")); });
  aus.bilderUnlesbar = static_cast<int>(vorher - kandidaten.size());
  // The chosen picture gets type 3 whatever type it had in the source.
  if (auto daten = waehleTitelbild(kandidaten)) aus.bild = masse(*daten, 3);
  return aus;
}

std::vector<std::string> werte(const std::map<std::string, std::string>& etiketten, const Mehrfach& mehrfach,
                               const std::string& name) {
  // The list of several values goes first, because etiketten holds just one string for the same
  // name. An unknown name gives an empty list.
  if (const auto m = mehrfach.find(name); m != mehrfach.end() && !m->second.empty()) return m->second;
  if (const auto e = etiketten.find(name); e != etiketten.end()) return {e->second};
  return {};
}

std::vector<std::string> hinweise(const Gelesen& gelesen) {
  std::vector<std::string> aus;
  if (gelesen.unlesbar) aus.push_back(Etiketten::lok("hinweis.quelleUnlesbar"));
  if (gelesen.bilderUnlesbar > 0) aus.push_back(Etiketten::lok("hinweis.bildUnlesbar", gelesen.bilderUnlesbar));
  return aus;
}

Gelesen lies(const std::string& pfad) {
  bool beschaedigt = false;
  const std::optional<std::vector<Metadatenposten>> posten = FremdPlattform::posten(pfad, &beschaedigt);
  Gelesen aus;
  // Replaces the whole result, so unlesbar has to be set after it.
  if (posten) aus = ausPosten(*posten);
  // A file that is not there has no tags to read; one that is there and
  // gives none, or only part, is told apart.
  aus.unlesbar = posten ? beschaedigt : Dateien::istDatei(pfad);
  return aus;
}

Gelesen lies(int fd) {
  bool beschaedigt = false;
  const std::optional<std::vector<Metadatenposten>> posten = FremdPlattform::posten(fd, &beschaedigt);
  Gelesen aus;
  if (posten) aus = ausPosten(*posten);
  // The file is there (it is open): giving nothing is being unreadable.
  aus.unlesbar = posten ? beschaedigt : true;
  return aus;
}

std::future<Gelesen> liesAsync(const std::string& pfad) {
  // The path is captured by copy, since the caller's string may be gone before the thread reads
  // it. An exception from lies comes out at get(), and destroying the unread future waits for the
  // thread to finish.
  return std::async(std::launch::async, [pfad] { return lies(pfad); });
}

// The picture is kept even when its header cannot be read; width, height and depth then stay 0.
Bild masse(const std::vector<uint8_t>& daten, int art) {
  Bild bild{daten, mimeTyp(daten), 0, 0, 0, art};
  if (const auto kopf = FremdPlattform::bildkopf(daten)) {
    bild.breite = kopf->breite;
    bild.hoehe = kopf->hoehe;
    // Bits per pixel: 8 per component gives 24, or 32 with alpha; 16 with alpha gives 64. Without
    // alpha three components are counted, for grey pictures too.
    bild.tiefe = kopf->bitsJeKomponente.value_or(8) * (kopf->alpha ? 4 : 3);
  }
  return bild;
}

std::string mimeTyp(std::span<const uint8_t> daten) {
  const std::span<const uint8_t> d = daten.first(std::min<size_t>(daten.size(), 12));
  auto beginnt = [&](std::initializer_list<uint8_t> muster) {
    return d.size() >= muster.size() && std::equal(muster.begin(), muster.end(), d.begin());
  };
  auto text = [&](size_t ab, const char* muster) {
    const size_t n = std::strlen(muster);
    return d.size() >= ab + n && std::memcmp(d.data() + ab, muster, n) == 0;
  };
  if (beginnt({0x89, 0x50, 0x4E, 0x47})) return "image/png";
  if (beginnt({0xFF, 0xD8, 0xFF})) return "image/jpeg";
  if (text(0, "GIF8")) return "image/gif";
  // "RIFF" also begins WAV files, so the second mark at offset 8 is needed.
  if (d.size() >= 12 && text(0, "RIFF") && text(8, "WEBP")) return "image/webp";
  if (text(0, "BM")) return "image/bmp";
  // Unknown, too short or empty data is called JPEG as well, so this result does not prove that
  // the data is one.
  return "image/jpeg";
}

// Reads two big-endian 16-bit numbers, the position at byte 2 and the total at byte 4: 00 00 00 03
// 00 0C gives "3/12". A total of 0 leaves "3", and a position of 0 means no value.
std::optional<std::string> zaehlwerk(std::span<const uint8_t> d) {
  if (d.size() < 6) return std::nullopt;
  const unsigned nummer = (unsigned{d[2]} << 8) | d[3];
  const unsigned gesamt = (unsigned{d[4]} << 8) | d[5];
  if (nummer == 0) return std::nullopt;
  if (gesamt == 0) return std::to_string(nummer);
  return std::to_string(nummer) + "/" + std::to_string(gesamt);
}

std::optional<std::string> feldnameAusTxxx(std::string_view beschreibung) {
  size_t anfang = 0, ende = beschreibung.size();
  while (anfang < ende && (beschreibung[anfang] == ' ' || beschreibung[anfang] == '\t')) ++anfang;
  while (ende > anfang && (beschreibung[ende - 1] == ' ' || beschreibung[ende - 1] == '\t')) --ende;
  const std::string_view kern = beschreibung.substr(anfang, ende - anfang);
  // In a Vorbis comment the first "=" ends the name, so a name containing one is refused.
  if (kern.empty() || kern.find('=') != std::string_view::npos) return std::nullopt;
  std::string gross = Metadaten::grossGeschrieben(kern);
  // Tested on the upper-case form, so that "replaygain_track_gain" is caught too.
  if (beginntMit(gross, "REPLAYGAIN")) return std::nullopt;
  return gross;
}

// Makes a name legal by transliterating, upper-casing and replacing: "Größe=1" becomes "GROSSE_1".
// Each thread builds its own transliterator on its first call and keeps it, so threads do not
// share one. Different names can end up the same, and speichere then keeps the first.
std::optional<std::string> vorbisName(std::string_view name) {
  // Letters with marks lose them ("Ü" -> "U"), other scripts are written in
  // Latin letters; what is still outside 0x20...0x7D, and "=", becomes "_".
  thread_local std::unique_ptr<icu::Transliterator> umschrift = [] {
    UErrorCode fehler = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> t(
        icu::Transliterator::createInstance("Any-Latin; Latin-ASCII", UTRANS_FORWARD, fehler));
    // Without a transliterator the function still works, but every byte of a non-ASCII character
    // then becomes its own "_", so "ü" gives two.
    return U_SUCCESS(fehler) ? std::move(t) : nullptr;
  }();
  std::string ascii(name);
  if (!Metadaten::istUtf8(ascii)) return std::nullopt;
  if (umschrift && std::any_of(ascii.begin(), ascii.end(), [](char z) { return static_cast<uint8_t>(z) >= 0x80; })) {
    icu::UnicodeString u = Utf8::alsUnicode(ascii);
    umschrift->transliterate(u);
    ascii = Utf8::alsUtf8(u);
  }
  std::string aus;
  for (const char z : ascii) {
    const auto b = static_cast<uint8_t>(z);
    if (b >= 'a' && b <= 'z') aus += static_cast<char>(b - 'a' + 'A');
    else if (b < 0x20 || b > 0x7D || z == '=') aus += '_';
    else aus += z;
  }
  // Only spaces need trimming, because tabs and other control characters have already become "_".
  // A name that is empty or all spaces gives none; past this test at least one other character
  // exists, so the trimming at the end finds it.
  const size_t anfang = aus.find_first_not_of(' ');
  if (anfang == std::string::npos) return std::nullopt;
  aus.erase(0, anfang);
  aus.erase(aus.find_last_not_of(' ') + 1);
  return aus;
}

std::optional<std::string> feldnameAusFreiform(std::string_view segment) {
  if (!beginntMit(segment, freiformPraefix)) return std::nullopt;
  const std::string_view rest = segment.substr(freiformPraefix.size());
  // If the percent-decoding fails, the raw text is used instead of losing the field.
  const std::string name = prozentDekodiert(rest).value_or(std::string(rest));
  // Compared with its case as written, before feldnameAusTxxx changes it: "iTunNORM" is dropped
  // here.
  if (beginntMit(name, "iTun")) return std::nullopt;
  return feldnameAusTxxx(name);
}

// The first picture whose type contains "front" in any ASCII case wins, for example "Cover
// (front)". If there is none, the first in the list is taken, with or without a type.
std::optional<std::vector<uint8_t>> waehleTitelbild(const std::vector<Kandidat>& kandidaten) {
  if (kandidaten.empty()) return std::nullopt;
  for (const Kandidat& k : kandidaten) {
    if (!k.art) continue;
    std::string klein = *k.art;
    for (char& z : klein)
      if (z >= 'A' && z <= 'Z') z = static_cast<char>(z - 'A' + 'a');
    if (klein.find("front") != std::string::npos) return k.daten;
  }
  return kandidaten.front().daten;
}

}  // namespace FremdeEtiketten
