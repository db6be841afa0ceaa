#pragma once
// A source opened once for all that is asked of it while it is decided.
//
// The per-file decision asks a file many things: is it a regular file, its
// tags and provenance marker, whether the audio engine admits it, its codec,
// its header, whether its end reads, and its concert pitch. Each path-based
// operation of Tondatei.h and Metadaten.h opens and parses the file anew; a
// Quelldatei opens it one time and answers all of them from that: the tags
// from one reading of its head (Metadaten::Lesung), the header, codec,
// admission and end check from one decoder, and the measurement's excerpts
// (Messung::miss, through Leser) from that same decoder as well when the
// codec is lossless. A lossy decoder carries state from what it decoded
// before (overlap, priming, rounding), so that an excerpt read after other
// reading would differ in its last bits from what a new reader gives: each
// further excerpt of a lossy file gets a decoder of its own, on the same
// descriptor.
// Every answer, and every frame read, is the one the path-based operations
// give for the same file.
//
// One thread at a time.
#include <memory>
#include <optional>
#include <string>

#include "ConverterKern/audio/Tondatei.h"
#include "Etiketten/Metadaten.h"
#include "TovraneCore/plattform/Deskriptor.h"

namespace Tondatei {

class Quelldatei {
 public:
  // Opens the regular file at `pfad` (Dateien::oeffneDatei); nothing else
  // is read yet.
  explicit Quelldatei(std::string pfad);
  ~Quelldatei();
  Quelldatei(const Quelldatei&) = delete;
  Quelldatei& operator=(const Quelldatei&) = delete;

  const std::string& pfad() const { return pfad_; }
  // Whether the file opened.
  bool offen() const { return datei_.offen(); }
  // It did not open because it is no regular file (a FIFO, a device, or a
  // link to one).
  bool keineDatei() const { return keineDatei_; }

  // Its tags, read on first use: empty when the file did not open.
  const Metadaten::Lesung& etiketten();

  // As pruefe, echterKern, istVerlustbehaftet, kopf (which throws),
  // endeLesbar and warumNicht of the path.
  std::optional<Ablehnung> pruefe();
  std::optional<std::string> echterKern();
  bool istVerlustbehaftet();
  Kopf kopf();
  bool endeLesbar();
  std::string warumNicht() const;

 private:
  friend class Leser;
  // The decoder, opened on first use; nullptr when the file does not open as
  // audio of the format its extension names.
  detail::Quelle* ton();
  // The decoder a new reader reads through: ton() when it is lossless or has
  // read nothing yet, else a new one on the descriptor, handed to `eigener`.
  // Throws as kopf() does, and Plattformfehler when the new one does not
  // open.
  detail::Quelle* tonFuerLeser(std::unique_ptr<detail::Quelle>& eigener);

  std::string pfad_;
  Deskriptor datei_;
  bool keineDatei_ = false;
  std::optional<Metadaten::Lesung> etiketten_;
  bool tonVersucht_ = false;
  std::unique_ptr<detail::Quelle> ton_;
  bool tonGelesen_ = false;  // ton_ has read (or been handed to a reader)
};

}  // namespace Tondatei
