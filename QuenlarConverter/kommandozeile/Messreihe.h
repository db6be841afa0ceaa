#pragma once
// The decision of every scanned file, one after the other, as the peak
// check does it, with its progress on standard error ("  Messen 3/12").
#include <vector>

#include "ConverterKern/auftrag/Auftrag.h"
#include "ConverterKern/lauf/AuftragEntscheidung.h"

namespace Messreihe {

// The items of the entries in their order, measured the normal way.
std::vector<Auftrag::Posten> entscheide(const std::vector<Eintrag>& eintraege,
                                        const Auftrag::Einstellungen& einstellungen);

}  // namespace Messreihe
