#pragma once
// Text lookup for the FLAC side of the tags module (its keys live in
// texte/*.flactags.tsv).
#include <string>
#include <string_view>

#include "Etiketten/EtikettenSprache.h"

namespace Metadaten {
template <class... A>
std::string text(std::string_view schluessel, const A&... args) {
  return Etiketten::lok(schluessel, args...);
}
}  // namespace Metadaten
