#pragma once
// The decision of every scanned file, one after the other, as the
// conversion, the dry run and the peak check do it, with its progress on
// standard error ("  Messen 3/12").
#include <functional>
#include <vector>

#include "ConverterKern/auftrag/Auftrag.h"
#include "ConverterKern/lauf/AuftragEntscheidung.h"

namespace Messreihe {

// The items of the entries in their order. `messer` empty: the normal
// measurement. `halt` is asked before each entry; when it says stop, the
// items decided so far come back.
std::vector<Auftrag::Posten> entscheide(const std::vector<Eintrag>& eintraege, const Auftrag::Einstellungen& einstellungen,
                                        const Auftrag::Messer& messer = {}, const std::function<bool()>& halt = {});

}  // namespace Messreihe
