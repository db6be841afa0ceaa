#pragma once
// What every layer of the tags module shares, from the reading layer in
// plattform/ and the FLAC blocks in flac/ up to the transfer: the records of
// a read (a picture, the tags of a file that is not FLAC), the outcome of a
// transfer, the error of the FLAC writers, the two field names of the
// provenance marker, the name of the channel mask comment and the test for
// loudness fields. Users outside the module reach them through
// FremdeEtiketten.h and Metadaten.h; the operations are defined in
// FremdeEtiketten.cpp and Metadaten.cpp.
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace FremdeEtiketten {

// One picture.
struct Bild {
  std::vector<uint8_t> daten;  // the encoded image as stored in the source, never re-encoded
  std::string mime;            // MIME type of `daten`, from its magic bytes
  int breite = 0;              // pixels; 0 when unreadable
  int hoehe = 0;               // pixels; 0 when unreadable
  int tiefe = 0;               // bits per component x 3, x 4 with alpha; 0 when unreadable
  int art = 0;                 // picture type as in FLAC PICTURE / ID3 APIC: 3 front cover, 20 logotype
};

// Upper-case field name -> its values, in file order.
using Mehrfach = std::map<std::string, std::vector<std::string>>;

// The result of a read: upper-case field name -> one value, and the cover.
struct Gelesen {
  std::map<std::string, std::string> etiketten;
  // The fields of `etiketten` that hold several values (two artists, two
  // genres, several MusicBrainz ids), each value on its own; `etiketten`
  // holds them joined with "; " (the first alone for a FLAC file's comments).
  Mehrfach mehrfach;
  std::optional<Bild> bild;  // always type 3 when present
  int bilderUnlesbar = 0;    // pictures left out: they do not decode as the type they claim
  bool unlesbar = false;     // the file's tags could not be read, or not in full
};

// The values a writer writes for `name`: its several values in `mehrfach`,
// else the one of `etiketten` (none when the name is in neither).
std::vector<std::string> werte(const std::map<std::string, std::string>& etiketten, const Mehrfach& mehrfach,
                               const std::string& name);

// MIME type from the first bytes: png, jpeg, gif, webp, bmp, else "image/jpeg".
std::string mimeTyp(std::span<const uint8_t> daten);

}  // namespace FremdeEtiketten

namespace Metadaten {

// Outcome of a transfer (uebertrage and the foreign rows of its dispatch).
struct Uebernahme {
  bool tagsUebernommen = false;        // tags were written into the result
  int bilder = 0;                      // pictures written into the result
  std::optional<std::string> hinweis;  // localised note for the item, if any
};

// Error of the FLAC writers. what() is the German description.
class Fehler : public std::runtime_error {
 public:
  enum class Fall {
    nichtZuSchreiben,  // no readable FLAC file, or the rewrite cannot open its files
    blockZuGross,      // a block to be written would exceed 16,777,215 bytes
  };

  static Fehler nichtZuSchreiben(const std::string& pfad);
  static Fehler blockZuGross(const std::string& pfad);

  Fall fall() const { return fall_; }
  const std::string& pfad() const { return pfad_; }
  std::string beschreibung() const { return what(); }

 private:
  Fehler(Fall fall, std::string pfad, const std::string& text);
  Fall fall_;
  std::string pfad_;
};

// The provenance marker: the marker text (opaque here) and its data value.
inline constexpr std::string_view herkunftsFeld = "QUENLAR_UMGESTIMMT";
inline constexpr std::string_view herkunftsDatenFeld = "QUENLAR_UMGESTIMMT_DATEN";

// The comment that states a FLAC stream's channel assignment where it is
// not the one FLAC implies for its channel count; the FLAC writer of the
// audio back-ends states it, the transfer keeps it.
inline constexpr std::string_view kanalmaskenFeld = "WAVEFORMATEXTENSIBLE_CHANNEL_MASK";

// True for names that, upper-cased, begin with "REPLAYGAIN" or "R128_".
bool istLautheitsfeld(std::string_view name);

}  // namespace Metadaten
