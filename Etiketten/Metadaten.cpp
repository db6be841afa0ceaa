/*
 * Carries comments and pictures from one audio file to another and reads or replaces those of FLAC
 * files. Apart from one in-place patch, the FLAC writers share a path: parse the head into blocks,
 * pick and alter copies in memory, then hand STREAMINFO, the selection and the end offset of the
 * old head to schreibeNeu(). Their own checks come before that call. The comment readers go
 * through flacKommentare(), where an unreadable head looks the same as no comments. uebertrage()
 * picks the route by the ending of the result, then by the source; other formats go to
 * MetadatenFremd.
 */
#include "Etiketten/Metadaten.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>

#include "Etiketten/EtikettenSprache.h"
#include "Etiketten/FremdeEtiketten.h"
#include "Etiketten/MetadatenFremd.h"
#include "TovraneCore/Dateien.h"
#include "TovraneCore/Texte.h"
#include "Etiketten/flac/FlacBild.h"
#include "Etiketten/flac/FlacKommentar.h"
#include "Etiketten/flac/FlacKopf.h"
#include "Etiketten/flac/FlacNeuschrift.h"
#include "Etiketten/flac/FlacText.h"
#include "Etiketten/flac/FlacTexte.h"
#include "TovraneCore/Pfadteile.h"

namespace Metadaten {

// ---------------------------------------------------------------------------
// Records and the provenance marker

Fehler::Fehler(Fall fall, std::string pfad, const std::string& text)
    : std::runtime_error(text), fall_(fall), pfad_(std::move(pfad)) {}

// The constructor is private, so errors arise only in these two factories, which keep case and
// text paired.
Fehler Fehler::nichtZuSchreiben(const std::string& pfad) {
  return Fehler(Fall::nichtZuSchreiben, pfad, Etiketten::lok("fehler.nichtZuSchreiben", pfad));
}

Fehler Fehler::blockZuGross(const std::string& pfad) {
  return Fehler(Fall::blockZuGross, pfad, Etiketten::lok("fehler.blockZuGross", pfad));
}

std::string herkunftsDaten(double von, double auf, std::string_view am, std::string_view werkzeug,
                           std::optional<float> albumDaempfung) {
  // 440 and 432 give "von=440.0;auf=432.0;am=...;werkzeug=...". The texts go in unescaped, so they
  // must not contain ";", at which herkunftsWert() splits.
  std::string d = Texte::formatiere("von=%.1f;auf=%.1f;am=", von, auf) + std::string(am) + ";werkzeug=" +
                  std::string(werkzeug);
  // Nine significant digits are enough to restore a float exactly in albumDaempfungAus().
  if (albumDaempfung) d += Texte::formatiere(";albumdaempfung=%.9g", static_cast<double>(*albumDaempfung));
  return d;
}

std::optional<std::string> herkunftsWert(std::string_view daten, std::string_view schluessel) {
  size_t start = 0;
  // With "<=" an empty text still yields one empty piece; after the last piece start is size + 1,
  // which ends the loop.
  while (start <= daten.size()) {
    size_t ende = daten.find(';', start);
    if (ende == std::string_view::npos) ende = daten.size();
    const std::string_view stueck = daten.substr(start, ende - start);
    // The length test comes first, so that the index of "=" is valid. In "von=440.0;auf=432.0" the
    // key "auf" fails on the first piece and returns "432.0" from the second, which starts at 10.
    // An empty value such as "am=" returns an empty string, not none.
    if (stueck.size() > schluessel.size() && stueck.substr(0, schluessel.size()) == schluessel &&
        stueck[schluessel.size()] == '=')
      return std::string(stueck.substr(schluessel.size() + 1));
    start = ende + 1;
  }
  return std::nullopt;
}

std::optional<float> albumDaempfungAus(std::string_view daten) {
  const std::optional<std::string> wert = herkunftsWert(daten, "albumdaempfung");
  if (!wert) return std::nullopt;
  float g = 0;
  const auto [ende, fehler] = std::from_chars(wert->data(), wert->data() + wert->size(), g);
  // The number must fill the whole value and lie above 0 and up to 1: "0.5" passes, while "0.5x",
  // "0", "1.2" and "nan" give none.
  if (fehler != std::errc() || ende != wert->data() + wert->size() || !std::isfinite(g) || g <= 0 || g > 1)
    return std::nullopt;
  return g;
}

bool istLautheitsfeld(std::string_view name) {
  const std::string gross = grossGeschrieben(name);
  return gross.starts_with("REPLAYGAIN") || gross.starts_with("R128_");
}

namespace {

Uebernahme nichts(std::string hinweis) { return Uebernahme{false, 0, std::move(hinweis)}; }

// The head of a FLAC file when the path ends with ".flac" and the head parses.
std::optional<std::vector<Block>> flacKopf(const std::string& pfad) {
  // The ending is tested before the file is opened, so FLAC data under another name counts as no
  // FLAC here.
  if (!endetAufFlac(pfad)) return std::nullopt;
  return liesKopf(pfad);
}

// Comments of the first VORBIS_COMMENT block that are valid UTF-8.
std::vector<std::string> flacKommentare(const std::optional<std::vector<Block>>& kopfBloecke) {
  std::vector<std::string> aus;
  if (!kopfBloecke) return aus;
  const Block* vc = ersterBlock(*kopfBloecke, Blocktyp::vorbisComment);
  if (!vc) return aus;
  // Comments that are not UTF-8 are skipped for the readers only; the transfer hands on the raw
  // block instead.
  for (const Bytes& k : kommentare(vc->inhalt))
    if (istUtf8(k)) aus.emplace_back(alsText(k));
  return aus;
}

std::vector<std::string> flacKommentare(const std::string& pfad) { return flacKommentare(flacKopf(pfad)); }

// The value of the first comment named `feld` (any case).
std::optional<std::string> kommentarfeld(const std::vector<std::string>& liste, std::string_view feld) {
  for (const std::string& k : liste) {
    const size_t gleich = k.find('=');
    if (gleich == std::string::npos) continue;
    // Only the name in the file is upper-cased, so `feld` must be given in upper case. The split
    // is at the first "=": "Title=a=b" has the value "a=b".
    if (grossGeschrieben(std::string_view(k).substr(0, gleich)) == feld) return k.substr(gleich + 1);
  }
  return std::nullopt;
}

// Upper-case name -> values in comment order.
std::map<std::string, std::vector<std::string>> mehrfachAus(const std::vector<std::string>& liste) {
  std::map<std::string, std::vector<std::string>> aus;
  for (const std::string& k : liste) {
    const size_t gleich = k.find('=');
    if (gleich == std::string::npos) continue;
    // Spellings that differ only in case share one entry: "Artist=A" and "ARTIST=B" give ARTIST
    // with A, then B.
    aus[grossGeschrieben(std::string_view(k).substr(0, gleich))].push_back(k.substr(gleich + 1));
  }
  return aus;
}

// Upper-case name -> first value.
std::map<std::string, std::string> ersteWerte(std::map<std::string, std::vector<std::string>> mehrfach) {
  std::map<std::string, std::string> aus;
  // front() needs a non-empty list; mehrfachAus() creates a name only together with its first
  // value.
  for (auto& [name, werte] : mehrfach) aus.emplace(name, std::move(werte.front()));
  return aus;
}

// ---------------------------------------------------------------------------
// FLAC to FLAC

Uebernahme flacNachFlac(const std::vector<Block>& quelle, const std::string& nach, const std::string& herkunft,
                        const std::optional<std::string>& daten) {
  // The result is judged by its content here; when it does not parse as FLAC, the caller gets a
  // note and no exception.
  const std::optional<std::vector<Block>> ziel = liesKopf(nach);
  if (!ziel) return nichts(Etiketten::lok("fehler.keinFlac"));
  // Gaps in the head of the result stop the transfer, whereas blocks left out of the source's head
  // are only counted for a note.
  if (unvollstaendig(*ziel)) throw Fehler::nichtZuSchreiben(nach);

  // Comments, cue sheets and pictures of the source, in source order; of a
  // head too large to be read whole, what was read.
  std::vector<Block> auswahl;
  int bilderWeg = 0, andereWeg = 0, bilderUnlesbar = 0;
  for (const Block& b : quelle) {
    // Everything else in the source, such as STREAMINFO and the seek table, describes the source's
    // own audio and must not reach the result.
    if (b.typ != rawValue(Blocktyp::vorbisComment) && b.typ != rawValue(Blocktyp::cuesheet) &&
        b.typ != rawValue(Blocktyp::picture))
      continue;
    if (b.ausgelassen) {
      ++(b.typ == rawValue(Blocktyp::picture) ? bilderWeg : andereWeg);
      continue;
    }
    // A picture goes as the bytes it is, whatever its label says, unless its
    // block does not hold together or the image is plainly damaged.
    if (b.typ == rawValue(Blocktyp::picture)) {
      const std::optional<Bildangaben> bild = bildAngaben(b.inhalt);
      if (!bild || bildBeschaedigt(bild->daten)) {
        ++bilderUnlesbar;
        continue;
      }
    }
    auswahl.push_back(b);
  }
  int bilder = 0;
  std::vector<Bytes> bildInhalte;
  for (const Block& b : auswahl)
    if (b.typ == rawValue(Blocktyp::picture)) {
      ++bilder;
      bildInhalte.push_back(b.inhalt);
    }
  // The pictures are passed together and put back by position in the next loop, so their number
  // and order must stay the same.
  bildInhalte = alsTitelbild(std::move(bildInhalte));
  size_t naechstes = 0;
  for (Block& b : auswahl)
    if (b.typ == rawValue(Blocktyp::picture)) b.inhalt = std::move(bildInhalte[naechstes++]);

  // One comment block, first: the source's first one carried over with the
  // new marker, or a fresh one.
  std::optional<BytesSicht> alt;
  for (const Block& b : auswahl)
    if (b.typ == rawValue(Blocktyp::vorbisComment)) {
      alt = BytesSicht(b.inhalt);
      break;
    }
  // `alt` looks into a block of `auswahl`, so the new comment has to be built before the next step
  // erases that block.
  Bytes neu = mitKanalmaske(*ziel, kommentareMitHerkunft(alt, herkunft, daten));
  // Further comment blocks go as well, since a FLAC file may hold only one.
  std::erase_if(auswahl, [](const Block& b) { return b.typ == rawValue(Blocktyp::vorbisComment); });

  // Over the block limit the longest carried comments give way, so that the
  // result still counts as converted.
  std::vector<std::string> hinweise;
  if (bilderWeg + andereWeg > 0) hinweise.push_back(Etiketten::lok("hinweis.kopfZuGross", bilderWeg, andereWeg));
  if (bilderUnlesbar > 0) hinweise.push_back(Etiketten::lok("hinweis.bildUnlesbar", bilderUnlesbar));
  PassenderKommentar passend = kommentarDerPasst(std::move(neu), herkunft, daten);
  if (std::optional<std::string> h = kuerzungsHinweis(passend)) hinweise.push_back(std::move(*h));
  // When no comment fits, the remaining blocks are still written, without a comment block.
  if (passend.inhalt) {
    Block vc;
    vc.typ = rawValue(Blocktyp::vorbisComment);
    vc.inhalt = std::move(*passend.inhalt);
    auswahl.insert(auswahl.begin(), std::move(vc));
  }
  const size_t vorher = auswahl.size();
  // The length field of a FLAC block has 24 bits. A larger block is dropped with a note here,
  // where the setters below throw instead.
  std::erase_if(auswahl, [](const Block& b) { return static_cast<int64_t>(b.inhalt.size()) > hoechsteBlocklaenge; });
  if (auswahl.size() != vorher) hinweise.push_back(Etiketten::lok("hinweis.blockZuGross"));

  // STREAMINFO comes from the result, whose audio it describes; without it the function returns
  // before anything is written.
  const Block* streaminfo = ersterBlock(*ziel, Blocktyp::streaminfo);
  if (!streaminfo) return nichts(Etiketten::lok("fehler.ohneStreaminfo"));
  // Gets the head of the result, because seek points are only valid for the audio they were made
  // for.
  mitSuchtabelle(*ziel, auswahl);
  // The end of the last metadata block is where the audio frames begin.
  schreibeNeu(nach, *streaminfo, auswahl, ziel->back().ende);
  return Uebernahme{true, bilder, hinweiseVerbunden(hinweise)};
}

// Replaces the comments: STREAMINFO, the new comment, the other blocks of the
// file in their order (less STREAMINFO, PADDING and comments), PADDING.
void schreibeKommentare(const std::vector<Bytes>& liste, const std::string& in) {
  const std::optional<std::vector<Block>> kopfBloecke = flacKopf(in);
  // The file is rebuilt from the blocks in memory, so a head that was not read in full is refused.
  if (!kopfBloecke || unvollstaendig(*kopfBloecke)) throw Fehler::nichtZuSchreiben(in);
  const Block* streaminfo = ersterBlock(*kopfBloecke, Blocktyp::streaminfo);
  if (!streaminfo) throw Fehler::nichtZuSchreiben(in);
  Block vc;
  vc.typ = rawValue(Blocktyp::vorbisComment);
  // The vendor string of the old comment block is not kept.
  vc.inhalt = kommentarKoerper(ersetzerVendor, liste);
  // Thrown before the rewrite starts, so the file keeps its old comments; nothing is shortened
  // here, unlike in the transfer.
  if (static_cast<int64_t>(vc.inhalt.size()) > hoechsteBlocklaenge) throw Fehler::blockZuGross(in);
  std::vector<Block> auswahl{std::move(vc)};
  for (const Block& b : *kopfBloecke)
    if (b.typ != rawValue(Blocktyp::streaminfo) && b.typ != rawValue(Blocktyp::padding) &&
        b.typ != rawValue(Blocktyp::vorbisComment))
      auswahl.push_back(b);
  schreibeNeu(in, *streaminfo, auswahl, kopfBloecke->back().ende);
}

// The name is taken unchecked: an "=" inside it would move the split when the comment is read
// back.
Bytes kommentarBytes(const std::string& name, const std::string& wert) {
  Bytes b(name.begin(), name.end());
  b.push_back('=');
  b.insert(b.end(), wert.begin(), wert.end());
  return b;
}

}  // namespace

// ---------------------------------------------------------------------------
// Transfer and readers

Uebernahme uebertrage(const std::string& von, const std::string& nach, const std::string& herkunft,
                      const std::optional<std::string>& daten) {
  // The first row that applies decides. Only the whole ending ".m4a" counts:
  // .mp4 or .m4b results fall through to the last row.
  if (Pfadteile::endetAuf(nach, ".m4a")) return MetadatenFremd::nachM4A(von, nach, herkunft, daten);
  if (MetadatenFremd::istWavAiff(nach)) return MetadatenFremd::nachWavAiff(von, nach, herkunft, daten);
  if (endetAufFlac(nach)) {
    // A source named ".flac" whose head does not parse takes the foreign route below, like any
    // other format.
    if (const std::optional<std::vector<Block>> quelle = flacKopf(von))
      return flacNachFlac(*quelle, nach, herkunft, daten);
    return MetadatenFremd::ausFremdformat(von, nach, herkunft, daten);
  }
  return nichts(Etiketten::lok("hinweis.nurFlac"));
}

namespace {

// The value of a provenance field, from the FLAC comments or the foreign tags.
std::optional<std::string> herkunftsfeld(const std::string& von, std::string_view feld) {
  // The ending alone decides: a ".flac" file with an unreadable head gives none and is not tried
  // as a foreign file.
  if (!endetAufFlac(von)) return MetadatenFremd::herkunftsfeld(von, feld);
  return kommentarfeld(flacKommentare(von), feld);
}

}  // namespace

std::optional<std::string> herkunft(const std::string& von) { return herkunftsfeld(von, herkunftsFeld); }

std::optional<std::string> herkunftsDatenVon(const std::string& pfad) { return herkunftsfeld(pfad, herkunftsDatenFeld); }

// Empty for a file that is not FLAC; such files are read through Lesung or FremdeEtiketten.
std::map<std::string, std::vector<std::string>> etikettenMehrfach(const std::string& von) {
  return mehrfachAus(flacKommentare(von));
}

std::map<std::string, std::string> etiketten(const std::string& von) { return ersteWerte(etikettenMehrfach(von)); }

// Reads once and keeps the result, so the accessors answer from the same state of the file. `pfad`
// supplies only the ending and is not opened here, so it must name the file behind `fd`.
Lesung Lesung::von(int fd, const std::string& pfad) {
  Lesung l;
  l.flac_ = endetAufFlac(pfad);
  if (l.flac_) {
    l.kommentare_ = flacKommentare(liesKopf(fd));
    l.etiketten_ = ersteWerte(mehrfachAus(l.kommentare_));
  } else {
    // Kept apart from etiketten_, which stays empty for foreign files: etiketten() speaks for FLAC
    // only, alle() for both.
    l.fremd_ = FremdeEtiketten::lies(fd).etiketten;
  }
  return l;
}

const std::map<std::string, std::string>& Lesung::etiketten() const { return etiketten_; }

std::optional<std::string> Lesung::herkunft() const {
  if (!flac_) return MetadatenFremd::herkunftsfeld(fremd_, herkunftsFeld);
  return kommentarfeld(kommentare_, herkunftsFeld);
}

const std::map<std::string, std::string>& Lesung::alle() const { return flac_ ? etiketten_ : fremd_; }

int bilderAnzahl(const std::string& von) {
  const std::optional<std::vector<Block>> kopfBloecke = flacKopf(von);
  // 0 means no pictures as well as no readable FLAC head.
  if (!kopfBloecke) return 0;
  // Counts blocks by type alone, so pictures that do not decode are included.
  return static_cast<int>(std::count_if(kopfBloecke->begin(), kopfBloecke->end(),
                                        [](const Block& b) { return b.typ == rawValue(Blocktyp::picture); }));
}

std::optional<int64_t> angekuendigteLaenge(const std::string& von) {
  const std::optional<std::vector<Block>> kopfBloecke = flacKopf(von);
  if (!kopfBloecke) return std::nullopt;
  const Block* si = ersterBlock(*kopfBloecke, Blocktyp::streaminfo);
  if (!si) return std::nullopt;
  // This is the length the head states, not one counted from the audio.
  return gesamtSamples(si->inhalt);
}

void setzeEtiketten(const std::map<std::string, std::vector<std::string>>& etiketten, const std::string& in) {
  std::vector<Bytes> liste;
  std::vector<std::string> namen;
  for (const auto& [name, werte] : etiketten) namen.push_back(name);
  // The map's byte order is replaced by that of namenGeordnet(), which must return the names
  // unchanged for at() to find them. Values of one name keep their order; a name with an empty
  // list writes nothing.
  for (const std::string& name : namenGeordnet(std::move(namen)))
    for (const std::string& wert : etiketten.at(name)) liste.push_back(kommentarBytes(name, wert));
  schreibeKommentare(liste, in);
}

void setzeEtiketten(const std::map<std::string, std::string>& etiketten, const std::string& in) {
  std::vector<Bytes> liste;
  std::vector<std::string> namen;
  for (const auto& [name, wert] : etiketten) namen.push_back(name);
  for (const std::string& name : namenGeordnet(std::move(namen))) liste.push_back(kommentarBytes(name, etiketten.at(name)));
  schreibeKommentare(liste, in);
}

void setzeBild(const FremdeEtiketten::Bild& bild, const std::string& in) {
  const std::optional<std::vector<Block>> kopfBloecke = flacKopf(in);
  if (!kopfBloecke || unvollstaendig(*kopfBloecke)) throw Fehler::nichtZuSchreiben(in);
  const Block* streaminfo = ersterBlock(*kopfBloecke, Blocktyp::streaminfo);
  if (!streaminfo) throw Fehler::nichtZuSchreiben(in);
  std::vector<Block> auswahl;
  for (const Block& b : *kopfBloecke) {
    if (b.typ == rawValue(Blocktyp::streaminfo) || b.typ == rawValue(Blocktyp::padding)) continue;
    if (b.typ == rawValue(Blocktyp::picture)) {
      const std::optional<uint32_t> art = bildArt(b.inhalt);
      // Replaces the pictures of the same type and keeps the rest, also one whose type cannot be
      // read. Both sides are widened to 64 bits, so a negative `art` cannot match a large unsigned
      // type.
      if (art && static_cast<int64_t>(*art) == static_cast<int64_t>(bild.art)) continue;
    }
    auswahl.push_back(b);
  }
  std::optional<Bytes> inhalt = bildBlockWennPasst(bild);
  if (!inhalt) throw Fehler::blockZuGross(in);
  Block neu;
  neu.typ = rawValue(Blocktyp::picture);
  neu.inhalt = std::move(*inhalt);
  // The new picture goes last: setting type 3 in a file with types 3 and 20 leaves 20, then 3.
  auswahl.push_back(std::move(neu));
  schreibeNeu(in, *streaminfo, auswahl, kopfBloecke->back().ende);
}

bool alsTitelbildVorOrt(const std::string& pfad) {
  // Calls liesKopf() directly, so the file may have any ending.
  const std::optional<std::vector<Block>> kopfBloecke = liesKopf(pfad);
  if (!kopfBloecke || unvollstaendig(*kopfBloecke)) return false;
  std::vector<const Block*> bildBloecke;
  std::vector<Bytes> inhalte;
  for (const Block& b : *kopfBloecke)
    if (b.typ == rawValue(Blocktyp::picture)) {
      // The two lists run in parallel, so that an index leads from a picture's bytes back to its
      // block and file position.
      bildBloecke.push_back(&b);
      inhalte.push_back(b.inhalt);
    }
  // Works on a copy, as the old bytes are needed to see which picture changed.
  const std::vector<Bytes> neu = alsTitelbild(inhalte);
  for (size_t i = 0; i < neu.size(); ++i) {
    // The first picture that differs is patched and ends the function; later ones are not written.
    if (neu[i] == inhalte[i]) continue;
    const Block& b = *bildBloecke[i];
    const int fd = Dateien::oeffneDatei(pfad, O_WRONLY);
    if (fd < 0) return false;
    // `ende` is the offset past the block, so a picture of 5000 bytes with `ende` 5042 starts at
    // 42.
    const off_t ab = static_cast<off_t>(b.ende - static_cast<int64_t>(b.inhalt.size()));
    ssize_t w;
    do {
      // A PICTURE block begins with its type as a 32-bit number, so four bytes suffice and the
      // file keeps its length. A write interrupted by a signal is repeated.
      w = ::pwrite(fd, neu[i].data(), 4, ab);
    } while (w < 0 && errno == EINTR);
    // The single "&" makes close() run even when the write failed; "&&" would leave the descriptor
    // open. A short write counts as failure.
    const bool geschafft = (w == 4) & (::close(fd) == 0);
    return geschafft;
  }
  // Also the result when there is no picture or none needed a change, so false does not by itself
  // mean an error.
  return false;
}

}  // namespace Metadaten
