#pragma once
// Tag transfer from a source to a converted result, and the FLAC tag access of
// the whole program: reading comments, pictures, the announced length and the
// provenance marker, replacing comments, adding a picture, promoting a cover.
//
// The writer is chosen by the result's container: FLAC results get a rebuilt
// metadata head, WAV/AIFF results an appended ID3v2.4 chunk, M4A results new
// items. The foreign rows of that dispatch live in MetadatenFremd.h.
//
// All operations are stateless and may run on several threads at once for
// different files. Readers never fail: an unreadable or foreign file reads as
// empty, 0, none or false.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Etiketten/Grundlagen.h"

namespace Metadaten {

// Outcome of a transfer.
struct Uebernahme {
  bool tagsUebernommen = false;        // tags were written into the result
  int bilder = 0;                      // pictures written into the result
  std::optional<std::string> hinweis;  // localised note for the item, if any
};

// "von=440.6;auf=432.0;am=<am>;werkzeug=<werkzeug>": pitches with one decimal
// and a point whatever the locale, `am` and `werkzeug` verbatim. With an
// album's attenuation, ";albumdaempfung=<gain>" follows (the linear gain,
// 9 significant digits, so that it reads back as the same float): an added
// key that readers of the four others pass over.
std::string herkunftsDaten(double von, double auf, std::string_view am, std::string_view werkzeug,
                           std::optional<float> albumDaempfung = std::nullopt);

// The provenance data value of a converted file (FLAC, or any format the
// foreign-tag reader knows); none when it carries none.
std::optional<std::string> herkunftsDatenVon(const std::string& pfad);
// One value of provenance data: the text after "<schluessel>=" up to the
// next ";" (or the end); none when the key is missing.
std::optional<std::string> herkunftsWert(std::string_view daten, std::string_view schluessel);
// The album attenuation recorded in provenance data; none when missing or
// not a gain (a finite number above 0 and at most 1).
std::optional<float> albumDaempfungAus(std::string_view daten);

// Carries tags, pictures and cue sheets from `von` to the finished result
// `nach` and marks it with `herkunft` (and `daten` when present and not
// empty). Problems become the outcome's note; throws only when rewriting the
// result fails (Fehler or std::system_error) or the M4A writer throws.
Uebernahme uebertrage(const std::string& von, const std::string& nach, const std::string& herkunft,
                      const std::optional<std::string>& daten);

// The marker text of any supported file, or none. Never fails.
std::optional<std::string> herkunft(const std::string& von);

// FLAC comments: upper-case name -> values in file order (empty when the file
// is no readable FLAC file or has no comments).
std::map<std::string, std::vector<std::string>> etikettenMehrfach(const std::string& von);
// FLAC comments: upper-case name -> first value.
std::map<std::string, std::string> etiketten(const std::string& von);
// One reading of the tags of a source, for a caller that asks several of the
// questions above of one file (the per-file decision): read once from the
// regular file open as `fd`, at `pfad` (whose ending tells the kind, as
// everywhere here), and answered from what was read. The foreign tags of a
// file that is not FLAC are read through the descriptor's offset, which
// nothing else may use meanwhile (FremdeEtiketten::lies).
class Lesung {
 public:
  static Lesung von(int fd, const std::string& pfad);
  // etiketten(pfad).
  const std::map<std::string, std::string>& etiketten() const;
  // herkunft(pfad).
  std::optional<std::string> herkunft() const;
  // The tags of any readable format: those of etiketten for a path ending in
  // ".flac", the foreign tags (FremdeEtiketten::lies) of any other.
  const std::map<std::string, std::string>& alle() const;

 private:
  bool flac_ = false;
  std::vector<std::string> kommentare_;  // FLAC: the comments, in file order
  std::map<std::string, std::string> etiketten_;
  std::map<std::string, std::string> fremd_;  // not FLAC
};

// Number of PICTURE blocks of a FLAC file; 0 when none or unreadable.
int bilderAnzahl(const std::string& von);
// Total samples announced in STREAMINFO; none when 0 or unreadable.
std::optional<int64_t> angekuendigteLaenge(const std::string& von);

// Replaces all Vorbis comments of a FLAC file (names in ascending order, each
// value in list order) under the vendor "QUENLAR Converter". Throws Fehler
// before anything is written; a failed rewrite leaves the file as it was.
void setzeEtiketten(const std::map<std::string, std::vector<std::string>>& etiketten, const std::string& in);
void setzeEtiketten(const std::map<std::string, std::string>& etiketten, const std::string& in);

// Adds a picture to a FLAC file, replacing pictures of the same type. Throws
// Fehler before anything is written.
void setzeBild(const FremdeEtiketten::Bild& bild, const std::string& in);

// When the file has no front cover, turns its first type-0 picture into the
// front cover by rewriting those 4 bytes in place. True when it did.
bool alsTitelbildVorOrt(const std::string& pfad);

}  // namespace Metadaten
