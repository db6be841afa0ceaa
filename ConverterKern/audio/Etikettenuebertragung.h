#pragma once
// Carrying the tags, pictures, cue sheets and the provenance marker of a
// source over to its finished result, for one conversion. A result that did
// not get them must not pass for converted (a later run would convert it
// again): every failed write fails the item, with a German text that names
// the user's file, never the hidden intermediate.
#include <optional>
#include <string>

#include "Etiketten/Metadaten.h"

namespace Tondatei {

// Metadaten::uebertrage from `quelle` to the intermediate `ergebnis`; throws
// Fehler::etikettenNichtGeschrieben (naming the source's file) for every
// failed write, with the system's cause in German; on a full disk the text
// says that the rewrite needs room for a second copy of the result.
Metadaten::Uebernahme uebertrageEtiketten(const std::string& quelle, const std::string& ergebnis,
                                          const std::string& herkunft, const std::optional<std::string>& daten);

}  // namespace Tondatei
