#pragma once
// Text lookup for the FLAC side of the tags module (its keys live in
// texte/*.flactags.tsv).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Etiketten/EtikettenSprache.h"

namespace Metadaten {
template <class... A>
std::string text(std::string_view schluessel, const A&... args) {
  return Etiketten::lok(schluessel, args...);
}

// The notes of one transfer on one line, " · " between them; none for none.
inline std::optional<std::string> hinweiseVerbunden(const std::vector<std::string>& hinweise) {
  if (hinweise.empty()) return std::nullopt;
  std::string aus;
  for (const std::string& h : hinweise) aus += (aus.empty() ? "" : " \u00B7 ") + h;
  return aus;
}

// Field names for a note: "A, B, C".
inline std::string namenVerbunden(const std::vector<std::string>& namen) {
  std::string aus;
  for (const std::string& n : namen) aus += (aus.empty() ? "" : ", ") + n;
  return aus;
}
}  // namespace Metadaten
