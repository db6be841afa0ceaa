#pragma once
// The folders a run works on, taken once when it starts: every root made
// absolute and normalised (".", "..", doubled and trailing "/" folded,
// symbolic links resolved), so that a library typed as "." or through a link
// gives the same files, names and report as its absolute path; and the
// settings that would scatter, lose or convert a user's files refused before
// anything changes.
#include <optional>
#include <string>
#include <vector>

namespace Ablage {

// The roots and names of one run as the user gave them. Absent: not used.
struct Wurzeln {
  std::vector<std::string> quellen{};       // folders or files to convert
  std::optional<std::string> sammlung{};    // the library results are filed into
  std::optional<std::string> ersetzenIn{};  // the library whose filed originals are replaced
  std::optional<std::string> sicherung{};   // the backup root of the replaced originals
  std::optional<std::string> eingang{};     // the inbox emptied after the run
  std::optional<std::string> erledigt{};    // the inbox's done folder
  std::optional<std::string> muster{};      // the filing pattern (checked when filing)
  std::optional<std::string> zielName{};    // the target's name
  // The target as the backup folder's name shows it (Einstellungen::zielAnzeige):
  // with it, a library replaced without a backup root of its own is checked
  // against the backup beside it (Ersetzen::sicherungswurzel).
  std::optional<std::string> zielAnzeige{};

  bool operator==(const Wurzeln&) const = default;
};

// The outcome: the normalised roots, or the German reason for refusing them.
struct Wurzelpruefung {
  Wurzeln wurzeln{};
  std::optional<std::string> nein{};
};

// Every root of `w` absolute and normalised (Pfad::aufgeloest; the names and
// the pattern unchanged), and refused (`nein`, the first reason found) when:
// a library (filing or replacing) is no existing folder; a backup root (the
// given one, or with `zielAnzeige` the one beside a replaced library) is
// the library it protects, lies in it or holds it; the done folder is the
// inbox or lies in it, or (with inbox emptying) is the library (filing or
// replacing) or lies in it; with inbox emptying, the filing library is the inbox,
// lies in it or holds it; the pattern is unusable (Einpflegen::pruefeMuster);
// the target name is unusable (Auftrag::pruefeZielName). A done folder or
// backup root that does not exist yet is fine: the run creates it.
// Reads the file system, changes nothing.
Wurzelpruefung pruefeWurzeln(Wurzeln w);

// The backup roots a run with these roots writes into, for the scan not to
// enter: the given backup root, else the one beside the library whose
// originals are replaced; and the one beside the filing library (originals
// displaced there). Each once.
std::vector<std::string> sicherungswurzeln(const Wurzeln& w, const std::string& zielAnzeige);

}  // namespace Ablage
