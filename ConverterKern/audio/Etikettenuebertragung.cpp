/*
 * Runs Metadaten::uebertrage and turns its failures into one error type that carries the name of
 * the source file. A Metadaten::Fehler is mapped to one of two fixed reasons, a std::system_error
 * to the system's own text; other exceptions pass through unchanged.
 */
#include "ConverterKern/audio/Etikettenuebertragung.h"

#include <cerrno>
#include <system_error>

#include "ConverterKern/allgemein/Sprache.h"
#include "ConverterKern/allgemein/Systemfehler.h"
#include "ConverterKern/audio/Tondatei.h"
#include "Etiketten/Etikettenblock.h"
#include "TovraneCore/Pfadteile.h"

namespace Tondatei {

Metadaten::Uebernahme uebertrageEtiketten(const std::string& quelle, const std::string& ergebnis,
                                          const std::string& herkunft, const std::optional<std::string>& daten) {
  const std::string name = Pfadteile::name(quelle);
  try {
    return Metadaten::uebertrage(quelle, ergebnis, herkunft, daten);
  } catch (const Metadaten::Fehler& e) {
    throw Fehler::etikettenNichtGeschrieben(
        name, lok(e.fall() == Metadaten::Fehler::Fall::blockZuGross ? "grund.etikettenZuGross"
                                                                    : "grund.ergebnisNichtZuSchreiben"));
  } catch (const std::system_error& e) {
    const int nummer = e.code().value();
    const std::string ursache = Systemfehler::text(nummer);
    // WAV and AIFF results only grow by their tag; FLAC and M4A results are
    // written again beside themselves.
    const bool zweiteKopie = !Etikettenblock::behaelterFuer(ergebnis);
    // An exhausted quota (EDQUOT) counts as a full disk. The hint about space is given only where
    // a second copy is written; otherwise the plain cause stands.
    throw Fehler::etikettenNichtGeschrieben(
        name, zweiteKopie && (nummer == ENOSPC || nummer == EDQUOT) ? lok("grund.etikettenKeinPlatz", ursache)
                                                                     : ursache);
  }
}

}  // namespace Tondatei
