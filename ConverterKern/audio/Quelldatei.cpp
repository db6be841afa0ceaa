// A source opened once: its tags, header, codec, admission, end check and
// the decoder the measurement reads, all from one descriptor.
#include "ConverterKern/audio/Quelldatei.h"

#include <unistd.h>

#include <cerrno>

#include "ConverterKern/allgemein/Sprache.h"

#include "ConverterKern/audio/plattform/Klangdatei.h"
#include "TovraneCore/Dateien.h"

namespace Tondatei {

Quelldatei::Quelldatei(std::string pfad) : pfad_(std::move(pfad)), datei_(Dateien::oeffneDatei(pfad_)) {
  keineDatei_ = !datei_.offen() && errno == EINVAL;
}

Quelldatei::~Quelldatei() = default;

const Metadaten::Lesung& Quelldatei::etiketten() {
  if (etiketten_) return *etiketten_;
  if (!datei_.offen()) return etiketten_.emplace();
  // The foreign-tag reader moves the descriptor's offset, which a decoder
  // opened already reads from: it gets it back as it was.
  const off_t stand = ::lseek(datei_.get(), 0, SEEK_CUR);
  etiketten_ = Metadaten::Lesung::von(datei_.get(), pfad_);
  if (stand >= 0) ::lseek(datei_.get(), stand, SEEK_SET);
  return *etiketten_;
}

detail::Quelle* Quelldatei::ton() {
  if (tonVersucht_) return ton_.get();
  tonVersucht_ = true;
  const std::optional<Format> format = formatVon(endungVon(pfad_));
  if (!format || !datei_.offen()) return nullptr;
  try {
    ton_ = detail::oeffne(datei_.get(), pfad_, *format);
  } catch (...) {
  }
  return ton_.get();
}

detail::Quelle* Quelldatei::tonFuerLeser(std::unique_ptr<detail::Quelle>& eigener) {
  const Kopf k = kopf();
  detail::Quelle* q = ton();
  // A lossy decoder that has read nothing yet is as good as a new one, once.
  const bool neuWieFrisch = !tonGelesen_;
  tonGelesen_ = true;
  if (!detail::verlustbehaftet(q->eigenschaften()) || neuWieFrisch) return q;
  std::string grund;
  try {
    eigener = detail::oeffne(datei_.get(), pfad_, k.format, &grund);
  } catch (...) {
  }
  if (!eigener) throw Plattformfehler(lok("fehler.nichtZuOeffnen", detail::nameVon(pfad_), grund));
  return eigener.get();
}

std::optional<Ablehnung> Quelldatei::pruefe() {
  detail::Quelle* q = ton();
  if (!q) return std::nullopt;
  return detail::ablehnungAus(q->eigenschaften());
}

std::optional<std::string> Quelldatei::echterKern() {
  detail::Quelle* q = ton();
  if (!q) return std::nullopt;
  return kennung(q->eigenschaften().formatKennung);
}

bool Quelldatei::istVerlustbehaftet() {
  detail::Quelle* q = ton();
  return q && detail::verlustbehaftet(q->eigenschaften());
}

Kopf Quelldatei::kopf() {
  const std::string endung = endungVon(pfad_);
  const std::optional<Format> format = formatVon(endung);
  if (!format) throw Fehler::unbekanntesFormat(endung);
  detail::Quelle* q = ton();
  if (!q) throw Fehler::nichtLesbar(detail::nameVon(pfad_), warumNicht());
  return detail::kopfAus(q->eigenschaften(), *format);
}

bool Quelldatei::endeLesbar() {
  detail::Quelle* q = ton();
  // A file whose header cannot be read is refused elsewhere.
  if (!q) return true;
  tonGelesen_ = true;
  return detail::endeLesbar(*q, kopf());
}

std::string Quelldatei::warumNicht() const { return detail::warumNicht(pfad_, datei_.get()); }

}  // namespace Tondatei
