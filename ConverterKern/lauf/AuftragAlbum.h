#pragma once
// Album identity and track order of items.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ConverterKern/auftrag/Auftrag.h"

namespace Auftrag {

// "album:" + artist + "|" + album (trimmed, lower-cased) for a file with an
// ALBUM value outside playlist folders, whatever its format (the tags as
// Einpflegen::etikettenLesen reads them, or as the decision read them:
// Posten::albumetiketten); else "datei:" + pfad.
std::string albumkennung(const Posten& posten);
// The album tags in tags of any format (Einpflegen::etikettenLesen, or
// Metadaten::Lesung::alle).
Albumetiketten albumetikettenAus(const std::map<std::string, std::string>& etiketten);
// The ALBUM value, trimmed, case kept; none when empty or missing.
std::optional<std::string> albumname(const Posten& posten);
// albumkennung begins with "datei:".
bool stehtFuerSich(const Posten& posten);
// Number of a tag value ("3/12" -> 3, " 7 " -> 7, "/5" -> 5, "+2" -> 2,
// "A1" -> none).
std::optional<int64_t> zahl(const std::optional<std::string>& wert);
// Disc (absent = 0), track (absent = last), path (plain string order); stable.
std::vector<Posten> inAlbumReihenfolge(std::vector<Posten> posten);
// Playlist position (table, leading number, track; else last), then name;
// stable.
std::vector<Posten> inListenReihenfolge(std::vector<Posten> posten);
// The comparisons of these two orders: whether `a` comes before `b` (for a
// list kept in order while items are added one by one).
bool vorImAlbum(const Posten& a, const Posten& b);
bool vorInListe(const Posten& a, const Posten& b);

}  // namespace Auftrag
