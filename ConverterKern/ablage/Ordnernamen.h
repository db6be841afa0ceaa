#pragma once
// The folders the program creates next to the user's folders, each with a
// German and an English name. A folder that exists under either name is
// reused, so a library started in one language keeps its folders when the
// language changes; only when neither exists does the language decide.
//
// Also the folders a run needs write access to (Ablage::noetigeFreigaben).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Ordnernamen {

struct Paar {
  std::string deutsch;
  std::string englisch;
  // [deutsch, englisch]
  std::vector<std::string> beide() const { return {deutsch, englisch}; }
  bool operator==(const Paar&) const = default;
};

extern const Paar wiedergabelisten;  // "Wiedergabelisten" / "Playlists"
extern const Paar berichte;          // "QUENLAR-Berichte" / "QUENLAR Reports"
extern const Paar labellogos;        // "Labellogos" / "Label logos"
extern const Paar sicherung;         // "Originale vor " / "Originals before " (prefix)
extern const Paar erledigt;          // " erledigt" / " done" (suffix)

// The language code of the converter core's texts (the first preferred
// language), "de" when there is none. Read afresh at every call.
std::string sprache();

// A folder NAME: vorne + deutsch + hinten when that folder exists in `in`,
// else the English candidate when that exists, else by the language (`sprache`
// or sprache()): a code beginning with "de" gives the German candidate.
// A plain file of a candidate's name does not count.
std::string waehle(const Paar& paar, const std::string& in, std::string_view vorne = "", std::string_view hinten = "",
                   const std::optional<std::string>& sprache = std::nullopt);

// The outer base of the backup root and the label-logo folder: the
// library's grandparent G when G is neither empty nor "/" and either does not
// exist or is writable; else the library's parent.
std::string aeussereBasis(const std::string& sammlung);

}  // namespace Ordnernamen

namespace Ablage {

// Folders a run must be able to write, in the order found, without repeats:
// the library's parent (filing or replacing on), the inbox's parent (inbox
// emptying on without a done folder). Standardised; "" and "/" are skipped.
std::vector<std::string> noetigeFreigaben(const std::optional<std::string>& sammlung,
                                          const std::optional<std::string>& eingang,
                                          const std::optional<std::string>& erledigt, bool einsortieren,
                                          bool ersetzen, bool eingangLeeren);

}  // namespace Ablage
