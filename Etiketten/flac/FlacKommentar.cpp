/*
 * Takes comment bodies apart, filters and extends their comments, and writes them back as one
 * body. Reading runs through lies32, which moves the caller's position along, and writing ends in
 * kommentarKoerper. kommentareMitHerkunft carries an old body over and kommentareAus starts from a
 * tag map; both put the marker last. mitKanalmaske and kommentarDerPasst rework a finished body by
 * parsing it again. Carried comments are copied as raw bytes, so a value that is not valid UTF-8
 * comes through unchanged.
 */
#include "Etiketten/flac/FlacKommentar.h"

#include <algorithm>
#include <cstring>

#include "Etiketten/Bytefolge.h"
#include "Etiketten/Grundlagen.h"
#include "Etiketten/Hersteller.h"
#include "Etiketten/flac/FlacText.h"
#include "Etiketten/flac/FlacTexte.h"

namespace Metadaten {

std::optional<uint32_t> lies32(BytesSicht bytes, size_t& pos) {
  const std::optional<uint32_t> w = Bytefolge::le32(bytes, pos);
  if (w) pos += 4;
  return w;
}

void schreibe32(Bytes& ziel, uint64_t wert) { Bytefolge::haengeLe32(ziel, static_cast<uint32_t>(wert)); }

namespace {

// The walk after the vendor string: count, then the comments that fit.
std::vector<Bytes> kommentareAb(BytesSicht koerper, size_t pos) {
  std::vector<Bytes> liste;
  const std::optional<uint32_t> anzahl = lies32(koerper, pos);
  if (!anzahl) return liste;
  // The stated count is only an upper limit. Each pass uses up at least 4 bytes or stops, so a
  // false count of 4294967295 still ends with the body.
  for (uint32_t i = 0; i < *anzahl; ++i) {
    const std::optional<uint32_t> laenge = lies32(koerper, pos);
    if (!laenge) break;
    if (koerper.size() - pos < *laenge) break;
    liste.emplace_back(koerper.begin() + static_cast<std::ptrdiff_t>(pos),
                       koerper.begin() + static_cast<std::ptrdiff_t>(pos + *laenge));
    pos += *laenge;
  }
  return liste;
}

Bytes alsBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

void haengeHerkunftAn(std::vector<Bytes>& liste, std::string_view herkunft, const std::optional<std::string>& daten) {
  liste.push_back(alsBytes(std::string(herkunftsFeld) + "=" + std::string(herkunft)));
  if (daten && !daten->empty()) liste.push_back(alsBytes(std::string(herkunftsDatenFeld) + "=" + *daten));
}

bool istHerkunftsname(std::string_view grossName) {
  return grossName == herkunftsFeld || grossName == herkunftsDatenFeld;
}

// The upper-cased name of a comment ("NAME=value"); empty when it holds no "=".
std::string nameVon(BytesSicht kommentar) {
  const auto gleich = std::find(kommentar.begin(), kommentar.end(), uint8_t{'='});
  if (gleich == kommentar.end()) return {};
  // Cut at the first "=", so "a=b=c" has the name "A".
  return grossGeschrieben(alsText(kommentar.first(static_cast<size_t>(gleich - kommentar.begin()))));
}

}  // namespace

std::vector<Bytes> kommentare(BytesSicht koerper) {
  size_t pos = 0;
  const std::optional<uint32_t> vendorLaenge = lies32(koerper, pos);
  if (!vendorLaenge) return {};
  if (koerper.size() - pos < *vendorLaenge) return {};
  return kommentareAb(koerper, pos + *vendorLaenge);
}

std::optional<std::string> vendorVon(BytesSicht koerper) {
  size_t pos = 0;
  const std::optional<uint32_t> vendorLaenge = lies32(koerper, pos);
  if (!vendorLaenge || koerper.size() - pos < *vendorLaenge) return std::nullopt;
  const BytesSicht v = koerper.subspan(pos, *vendorLaenge);
  if (!istUtf8(v)) return std::nullopt;
  return std::string(alsText(v));
}

Bytes kommentarKoerper(std::string_view vendor, const std::vector<Bytes>& liste) {
  // 8 bytes for the vendor length and the count, then 4 per comment for its length: a 10-byte
  // vendor and one 6-byte comment make 28.
  size_t gesamt = 8 + vendor.size();
  for (const Bytes& k : liste) gesamt += 4 + k.size();
  Bytes aus;
  aus.reserve(gesamt);
  schreibe32(aus, vendor.size());
  aus.insert(aus.end(), vendor.begin(), vendor.end());
  schreibe32(aus, liste.size());
  for (const Bytes& k : liste) {
    schreibe32(aus, k.size());
    aus.insert(aus.end(), k.begin(), k.end());
  }
  return aus;
}

bool bleibtDraussen(BytesSicht kommentar) {
  const std::string name = nameVon(kommentar);
  // An empty name also comes from a comment such as "=x", which therefore stays like one without
  // "=".
  return !name.empty() && (istHerkunftsname(name) || istLautheitsfeld(name));
}

Bytes kommentareMitHerkunft(std::optional<BytesSicht> alt, std::string_view herkunft,
                            const std::optional<std::string>& daten) {
  std::string vendor = Hersteller::kennung;
  std::vector<Bytes> liste;
  // At least 4 bytes are needed for the vendor length; this check is what allows the unchecked
  // dereference of lies32 below.
  if (alt && alt->size() > 3) {
    size_t pos = 0;
    const uint32_t vendorLaenge = *lies32(*alt, pos);
    // When the vendor runs past the end, nothing of the old body is used and the result holds just
    // the default vendor and the marker.
    if (alt->size() - pos >= vendorLaenge) {
      const BytesSicht v = alt->subspan(pos, vendorLaenge);
      if (istUtf8(v)) vendor = std::string(alsText(v));
      for (Bytes& k : kommentareAb(*alt, pos + vendorLaenge))
        if (!bleibtDraussen(k)) liste.push_back(std::move(k));
    }
  }
  haengeHerkunftAn(liste, herkunft, daten);
  return kommentarKoerper(vendor, liste);
}

Bytes kommentareAus(const std::map<std::string, std::string>& etiketten, std::string_view herkunft,
                    const std::optional<std::string>& daten,
                    const std::map<std::string, std::vector<std::string>>& mehrfach) {
  std::vector<std::string> namen;
  namen.reserve(etiketten.size());
  for (const auto& [name, wert] : etiketten) namen.push_back(name);
  std::vector<Bytes> liste;
  for (const std::string& name : namenGeordnet(std::move(namen))) {
    // Marker names are skipped in any letter case, or the result would carry an earlier marker
    // beside its own. Loudness fields are not filtered here.
    if (istHerkunftsname(grossGeschrieben(name))) continue;
    for (const std::string& wert : FremdeEtiketten::werte(etiketten, mehrfach, name))
      liste.push_back(alsBytes(name + "=" + wert));
  }
  haengeHerkunftAn(liste, herkunft, daten);
  return kommentarKoerper(Hersteller::kennung, liste);
}

// Two passes: the first finds the mask in the result's own comment block, the second rebuilds
// `koerper` around it. The body can grow by this, so a length checked before the call no longer
// holds after it.
Bytes mitKanalmaske(const std::vector<Block>& ziel, Bytes koerper) {
  const Block* eigener = ersterBlock(ziel, Blocktyp::vorbisComment);
  if (!eigener) return koerper;
  std::optional<Bytes> maske;
  for (Bytes& k : kommentare(eigener->inhalt))
    if (nameVon(k) == kanalmaskenFeld) {
      // The first mask in the block counts, later ones are ignored.
      maske = std::move(k);
      break;
    }
  if (!maske) return koerper;
  std::vector<Bytes> liste;
  bool eingereiht = false;
  for (Bytes& k : kommentare(koerper)) {
    const std::string name = nameVon(k);
    // Every carried mask goes, even if there are several, so exactly one is left.
    if (name == kanalmaskenFeld) continue;
    if (!eingereiht && istHerkunftsname(name)) {
      // Copied, not moved, because `maske` is still in use by the loop; the move after the loop
      // happens only when no marker was met and the mask goes last.
      liste.push_back(*maske);
      eingereiht = true;
    }
    liste.push_back(std::move(k));
  }
  if (!eingereiht) liste.push_back(std::move(*maske));
  return kommentarKoerper(vendorVon(koerper).value_or(Hersteller::kennung), liste);
}

PassenderKommentar kommentarDerPasst(Bytes koerper, std::string_view herkunft,
                                     const std::optional<std::string>& daten) {
  PassenderKommentar p;
  if (static_cast<int64_t>(koerper.size()) <= hoechsteBlocklaenge) {
    p.inhalt = std::move(koerper);
    return p;
  }
  // Too long for a block: the longest carried comments go, one at a time,
  // until the rest fits; the marker always stays, so the result is still
  // known as converted.
  p.gekuerzt = true;
  const std::string vendor = vendorVon(koerper).value_or(Hersteller::kennung);
  std::vector<Bytes> getragen;
  // Markers are taken out here because `marke` supplies them anew; otherwise they would appear
  // twice.
  for (Bytes& k : kommentare(koerper))
    if (!bleibtDraussen(k)) getragen.push_back(std::move(k));
  std::vector<Bytes> marke;
  haengeHerkunftAn(marke, herkunft, daten);
  // The same sum as in kommentarKoerper, so `laenge` is exactly the size that would be written. A
  // change to the layout there has to be made here too.
  int64_t laenge = 8 + static_cast<int64_t>(vendor.size());
  for (const Bytes& k : marke) laenge += 4 + static_cast<int64_t>(k.size());
  for (const Bytes& k : getragen) laenge += 4 + static_cast<int64_t>(k.size());
  std::vector<size_t> reihe(getragen.size());
  for (size_t i = 0; i < reihe.size(); ++i) reihe[i] = i;
  // Indices are sorted, not the comments, so the survivors keep their body order. Among equally
  // long comments the earlier one goes first.
  std::stable_sort(reihe.begin(), reihe.end(),
                   [&](size_t a, size_t b) { return getragen[a].size() > getragen[b].size(); });
  std::vector<bool> raus(getragen.size(), false);
  for (const size_t i : reihe) {
    if (laenge <= hoechsteBlocklaenge) break;
    raus[i] = true;
    // The 4-byte length field goes with the comment: dropping one of 1000 bytes frees 1004.
    laenge -= 4 + static_cast<int64_t>(getragen[i].size());
    const auto gleich = std::find(getragen[i].begin(), getragen[i].end(), uint8_t{'='});
    // Without a "=" the search ends at the end, and the whole comment is reported as the name.
    p.weggelassen.push_back(grossGeschrieben(alsText(BytesSicht(getragen[i]).first(
        static_cast<size_t>(gleich - getragen[i].begin())))));
  }
  std::vector<Bytes> liste;
  for (size_t i = 0; i < getragen.size(); ++i)
    if (!raus[i]) liste.push_back(std::move(getragen[i]));
  liste.insert(liste.end(), marke.begin(), marke.end());
  Bytes knapp = kommentarKoerper(vendor, liste);
  // True only once all carried comments are gone, so the vendor and the marker alone are too long.
  // The default vendor then replaces the carried one.
  if (static_cast<int64_t>(knapp.size()) > hoechsteBlocklaenge) {
    knapp = kommentarKoerper(Hersteller::kennung, marke);
    if (static_cast<int64_t>(knapp.size()) > hoechsteBlocklaenge) {
      // Only an absurdly long marker gets here; keep at least the marker text.
      marke.resize(1);
      knapp = kommentarKoerper(Hersteller::kennung, marke);
      // `inhalt` stays none while `gekuerzt` is set, which is how the caller tells this case.
      if (static_cast<int64_t>(knapp.size()) > hoechsteBlocklaenge) return p;
    }
  }
  p.inhalt = std::move(knapp);
  return p;
}

std::optional<std::string> kuerzungsHinweis(const PassenderKommentar& passend) {
  // Names take precedence. The general note covers a body shortened without a listed comment, for
  // example when an overlong vendor gave way.
  if (!passend.weggelassen.empty()) return text("hinweis.feldZuGross", namenVerbunden(passend.weggelassen));
  if (passend.gekuerzt) return text("hinweis.blockZuGross");
  return std::nullopt;
}

std::vector<std::string> namenGeordnet(std::vector<std::string> namen) {
  std::vector<std::pair<std::string, std::string>> paare;
  paare.reserve(namen.size());
  for (std::string& n : namen) {
    // The composed form serves only as the sort key, computed once per name; the names come back
    // in their own spelling.
    std::string k = kanonisch(n);
    paare.emplace_back(std::move(k), std::move(n));
  }
  // UTF-8 byte order is the order of Unicode scalar values.
  std::stable_sort(paare.begin(), paare.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> aus;
  aus.reserve(paare.size());
  for (auto& p : paare) aus.push_back(std::move(p.second));
  return aus;
}

}  // namespace Metadaten
