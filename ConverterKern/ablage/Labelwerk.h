#pragma once
// Labelwerk: gives a converted FLAC file its record label. The ORGANIZATION
// comment is taken from the file itself when present, else looked up by
// artist and album in the table "labels.tsv" of the label folder beside the
// library (read, never written); optionally the label's logo from that folder
// is embedded as a picture of type 20.
//
// Stateless: the table is read afresh on every call without a ready mapping.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Etiketten/FremdeEtiketten.h"

namespace Labelwerk {

inline constexpr std::string_view feld = "ORGANIZATION";
inline constexpr int bildart = 20;
inline constexpr std::string_view ordnername = "Labellogos";
inline constexpr std::string_view tabelle = "labels.tsv";
// Logo extensions in the order they are looked for.
const std::vector<std::string>& endungen();

struct Ergebnis {
  std::optional<std::string> label;    // the label that applies to the file
  bool labelGeschrieben = false;       // ORGANIZATION was written
  bool zeichenGesetzt = false;         // the logo picture was written
  std::optional<std::string> hinweis;  // "nurFlac", or an error text

  bool operator==(const Ergebnis&) const = default;
};

// key (schluessel) -> label, case kept.
using Zuordnung = std::map<std::string, std::string>;

// The label folder of a library: its outer base (Ordnernamen::aeussereBasis)
// joined with the chosen name of Ordnernamen::labellogos. Not created.
std::string ordner(const std::string& neben, const std::optional<std::string>& sprache = std::nullopt);

// The table of the label folder; empty when missing or unreadable.
Zuordnung zuordnung(const std::string& aus);
// The table parsed from its text (byte order mark, any line break,
// "#"-comments, three TAB-separated fields, later lines win).
Zuordnung zuordnungAusText(std::string_view text);

// Trimmed, lower-cased artist + TAB + trimmed, lower-cased album.
std::string schluessel(std::string_view interpret, std::string_view album);

// The logo of a label (label + ".png", ".jpg", ".jpeg" in the folder, first
// non-empty file) as a picture of type 20; none for an empty label or one
// holding "/".
std::optional<FremdeEtiketten::Bild> logo(const std::string& fuer, const std::string& in);

// Enriches one FLAC file. Never throws.
Ergebnis anreichern(const std::string& datei, const std::string& ordner, const std::optional<Zuordnung>& zuordnung,
                    bool zeichenEinbetten);

}  // namespace Labelwerk
