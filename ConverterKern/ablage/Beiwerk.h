#pragma once
// Companion pictures: when results end up in another folder than their
// sources, the cover and the companion pictures of the source folder (back
// cover, disc prints, booklet pages) are copied after them. A folder whose
// only picture has an unknown name gets it copied under a cover name.
// Pictures are copied, never moved, and nothing at a target is overwritten.
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ConverterKern/auftrag/Auftrag.h"

namespace Einpflegen {

// One attempted copy.
struct Mitgenommen {
  std::string von;                   // the source picture
  std::string nach;                  // its target path
  std::optional<std::string> grund;  // why it was not copied; absent on success
  bool gelungen() const { return !grund.has_value(); }
  bool operator==(const Mitgenommen&) const = default;
};

// Cover names (lower case, no extension): "cover", "folder", "front", ...
const std::vector<std::string>& bildnamen();
// Companion names (lower case, no extension): "back", "booklet", "cd", ...
const std::vector<std::string>& beiwerknamen();
// "jpg", "jpeg", "png", "webp"
const std::vector<std::string>& bildendungen();
// Every cover or companion name joined with every picture extension (100
// lower-case file names).
const std::set<std::string, std::less<>>& beiwerk();

// The base name given to a lone picture of unknown name; initially "folder".
std::string bildVorgabe();
void setzeBildVorgabe(std::string name);

// The name (any extension) is a companion name, possibly numbered
// ("Booklet 2.jpg", "cd_1.png", "Disc-03.jpeg").
bool istBeiwerk(std::string_view name);
// The one picture of a folder listing whose name is unknown, when the
// listing has no cover or companion name at all; else none.
std::optional<std::string> fremdesBild(const std::vector<std::string>& inhalt);

// Copies the pictures of every source folder into the folders its items'
// results went to. One record per attempted copy, in the order of the
// attempts. Never fails.
std::vector<Mitgenommen> beiwerkNachziehen(const std::vector<Auftrag::Posten>& posten);

}  // namespace Einpflegen
