#pragma once
// Paths of the converter core: the one place that says when two paths name
// the same place, when a path lies below a folder, and how text sorts in
// plain string order. Taking a path apart is Pfadteile's (TovraneCore).
//
// Paths are UTF-8 bytes and are opened exactly as given. The normalised forms
// made here (NFC, lower case) are for comparing only, never for opening a
// file. Bytes that are not valid UTF-8 pass through every operation
// unchanged (they simply compare by their bytes).
//
// Stateless; safe on any thread.
#include <string>
#include <string_view>

#include "TovraneCore/Pfadteile.h"  // the parts of a path (name, folder, stem, extension)

namespace Pfad {

// The path as the platform standardises it, without touching the disk: a
// leading "~" or "~/" expanded to $HOME, "." components dropped, ".."
// components folded into their parent (at the root they stay at the root; at
// the front of a relative path they stay), doubled and trailing "/" removed.
// "" stays "", "/" stays "/".
std::string standardisiert(std::string_view pfad);

// Canonical composition (NFC) of a text; invalid UTF-8 is returned unchanged.
std::string nfc(std::string_view text);
// The text lower-cased by the Unicode rules, independent of the locale;
// invalid UTF-8 is returned unchanged.
std::string klein(std::string_view text);
// nfc, then klein.
std::string nfcKlein(std::string_view text);

// Comparison form: standardisiert, then NFC, then lower-cased. Two paths name
// the same place when their comparison forms are equal.
std::string vergleichsform(std::string_view pfad);
bool gleicherOrt(std::string_view a, std::string_view b);

// The form under which the file system that holds (or would hold) the path
// tells names apart: the comparison form where it folds case (FAT, exFAT,
// case-folding folders), else the standardised path byte by byte. The
// nearest existing folder of the path decides. For "is this target taken
// already": on ext4 "Track 10.flac" and "track 10.flac" are two files.
std::string namensform(std::string_view pfad);

// Whether `pfad` lies below `ordner`: its standardised form begins with the
// folder's standardised form followed by "/". A folder does not lie below
// itself. Case and composition count (use liegtUnterOhneFall to ignore them).
bool liegtUnter(std::string_view pfad, std::string_view ordner);
// The same test on the comparison forms (case and composition ignored).
bool liegtUnterOhneFall(std::string_view pfad, std::string_view ordner);

// Plain string order: Unicode scalar values after NFC, case-sensitive,
// locale-independent. Negative, 0 or positive like strcmp.
int vergleicheSchlicht(std::string_view a, std::string_view b);
inline bool schlichtVor(std::string_view a, std::string_view b) { return vergleicheSchlicht(a, b) < 0; }

// `ordner` joined with `name` by one "/" (no doubled or trailing separator;
// an empty `ordner` gives `name`, an empty `name` gives `ordner`).
std::string verbinde(std::string_view ordner, std::string_view name);

// The path with every symbolic link in it resolved (an absolute path; a part
// that does not exist is kept as it stands after the part that resolved). For
// de-duplicating files and folders reached under several names.
std::string aufgeloest(std::string_view pfad);

}  // namespace Pfad
