/*
 * Serialises a tag dictionary into ID3v2.4 bytes in memory. Each mapped entry becomes a payload,
 * rahmen() puts the ten-byte frame header before it, and baue() collects the frames in one area
 * for as long as they fit. The tag header is written last, because it states the size of the
 * finished area. The order of the frames decides what gives way when space runs out, so the
 * picture comes after everything else.
 */
#include "Etiketten/ID3Schreiber.h"

#include "Etiketten/Bytefolge.h"
#include "Etiketten/Grundlagen.h"

namespace ID3Schreiber {
namespace {

using Bytes = std::vector<uint8_t>;

// ID3v2.4 encoding byte for UTF-8; strings in this encoding end with a single zero byte, which the
// payloads below rely on.
constexpr uint8_t utf8Kennung = 0x03;

void anhaengen(Bytes& ziel, std::string_view text) { ziel.insert(ziel.end(), text.begin(), text.end()); }

// A frame: id, synchsafe payload length, flags 00 00, payload. None when the
// payload is too long to be stated.
std::optional<Bytes> rahmen(std::string_view id, const Bytes& inhalt) {
  // A longer payload would lose its upper bits in siebenBit(): 2^28 bytes would be stated as 0.
  if (static_cast<int64_t>(inhalt.size()) > hoechsteLaenge) return std::nullopt;
  Bytes r;
  r.reserve(inhalt.size() + 10);
  anhaengen(r, id);
  // ID3v2.4 wants frame sizes synchsafe as well: 200 bytes become 00 00 01 48, since 200 = 1 * 128
  // + 72.
  const auto g = siebenBit(static_cast<int64_t>(inhalt.size()));
  r.insert(r.end(), g.begin(), g.end());
  r.push_back(0);
  r.push_back(0);
  r.insert(r.end(), inhalt.begin(), inhalt.end());
  return r;
}

Bytes text(std::string_view wert) {
  Bytes p{utf8Kennung};
  anhaengen(p, wert);
  return p;
}

// Several values of one text frame, each ended by a zero byte but the last.
Bytes text(const std::vector<std::string>& werte) {
  Bytes p{utf8Kennung};
  for (size_t i = 0; i < werte.size(); ++i) {
    // The zero goes before every value but the first, so "A" and "B" give 03 41 00 42 and a single
    // value carries no terminator.
    if (i > 0) p.push_back(0);
    anhaengen(p, werte[i]);
  }
  return p;
}

Bytes kommentar(std::string_view wert) {
  // A comment needs a three-letter language, here the placeholder XXX, and a short description,
  // here empty and ended by the zero.
  Bytes p{utf8Kennung, 'X', 'X', 'X', 0};
  anhaengen(p, wert);
  return p;
}

Bytes freierText(std::string_view beschreibung, std::string_view wert) {
  Bytes p{utf8Kennung};
  anhaengen(p, beschreibung);
  // Readers split at the first zero, so the description must not contain one.
  p.push_back(0);
  anhaengen(p, wert);
  return p;
}

Bytes bild(const FremdeEtiketten::Bild& b) {
  Bytes p{utf8Kennung};
  anhaengen(p, b.mime);
  p.push_back(0);
  p.push_back(0x03);  // front cover, whatever the source called it
  p.push_back(0);     // empty description
  p.insert(p.end(), b.daten.begin(), b.daten.end());
  return p;
}

}  // namespace

const std::map<std::string, std::string> rahmennamen = {
    {"TITLE", "TIT2"},     {"ARTIST", "TPE1"},     {"ALBUM", "TALB"},     {"ALBUMARTIST", "TPE2"},
    {"COMPOSER", "TCOM"},  {"GENRE", "TCON"},      {"DATE", "TDRC"},      {"TRACKNUMBER", "TRCK"},
    {"DISCNUMBER", "TPOS"}, {"COMMENT", "COMM"},   {"COPYRIGHT", "TCOP"}, {"ORGANIZATION", "TPUB"},
    {"BPM", "TBPM"},
};

std::array<uint8_t, 4> siebenBit(int64_t wert) {
  return Bytefolge::synchsafe32Bytes(static_cast<uint32_t>(static_cast<uint64_t>(wert)));
}

Gebaut baue(const std::map<std::string, std::string>& etiketten, const std::optional<FremdeEtiketten::Bild>& b,
            std::string_view herkunft, const std::optional<std::string>& daten,
            const FremdeEtiketten::Mehrfach& mehrfach) {
  Bytes rahmenBytes;
  // A frame goes in whole or not at all; after one that is too large, later smaller frames can
  // still be added.
  auto dazu = [&](const std::optional<Bytes>& r) {
    if (!r || static_cast<int64_t>(rahmenBytes.size() + r->size()) > hoechsteLaenge) return false;
    rahmenBytes.insert(rahmenBytes.end(), r->begin(), r->end());
    return true;
  };
  // std::map iterates in byte order, which is the plain string order of the
  // table's ASCII names; other names are not written anyway.
  for (const auto& [name, wert] : etiketten) {
    if (wert.empty()) continue;
    const auto id = rahmennamen.find(name);
    if (id == rahmennamen.end()) continue;
    // COMM has its own payload layout and takes the single value; the other frames get all values
    // of the name.
    dazu(rahmen(id->second,
                id->second == "COMM" ? kommentar(wert) : text(FremdeEtiketten::werte(etiketten, mehrfach, name))));
  }
  // The marker goes in before the picture, so that a large cover cannot take its place.
  dazu(rahmen("TSSE", text(herkunft)));
  dazu(rahmen("TXXX", freierText(Metadaten::herkunftsFeld, herkunft)));
  if (daten && !daten->empty()) dazu(rahmen("TXXX", freierText(Metadaten::herkunftsDatenFeld, *daten)));
  Gebaut aus;
  // Measured first: a picture that cannot be stated is never copied.
  const int64_t bildLaenge = b ? static_cast<int64_t>(b->mime.size() + b->daten.size() + 4) : 0;
  // The 10 is the frame header; the 4 in bildLaenge covers the encoding byte, the zero after the
  // MIME type, the picture type and the empty description.
  if (b && bildLaenge <= hoechsteLaenge && static_cast<int64_t>(rahmenBytes.size()) + 10 + bildLaenge <= hoechsteLaenge)
    aus.mitBild = dazu(rahmen("APIC", bild(*b)));

  aus.bytes.reserve(rahmenBytes.size() + 10);
  anhaengen(aus.bytes, "ID3");
  aus.bytes.insert(aus.bytes.end(), {0x04, 0x00, 0x00});
  // The stated size leaves out the ten bytes of the tag header itself.
  const auto g = siebenBit(static_cast<int64_t>(rahmenBytes.size()));
  aus.bytes.insert(aus.bytes.end(), g.begin(), g.end());
  aus.bytes.insert(aus.bytes.end(), rahmenBytes.begin(), rahmenBytes.end());
  return aus;
}

std::vector<uint8_t> block(const std::map<std::string, std::string>& etiketten,
                           const std::optional<FremdeEtiketten::Bild>& b, std::string_view herkunft,
                           const std::optional<std::string>& daten, const FremdeEtiketten::Mehrfach& mehrfach) {
  return baue(etiketten, b, herkunft, daten, mehrfach).bytes;
}

}  // namespace ID3Schreiber
