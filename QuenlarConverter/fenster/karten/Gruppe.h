#pragma once
// Gruppe: the content of one card of the result list, one per album (by
// album artist and album tag, whatever folders its tracks lie in), per
// playlist folder, or per plain folder of untagged files; and the grouping
// of a list that grows while a dry run appends to it.
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "QuenlarConverter/modell/Modell.h"

struct Gruppe {
  std::string schluessel;            // the group key (kennung); unique in a list, the card's identity
  std::string titel;                 // the card title
  Postenliste posten;                // the items in display order
  std::optional<std::string> liste;  // the playlist folder's name when the group is a playlist

  // The groups of `posten`, in the order their first items appear; each
  // group's items in playlist order (key "liste:") or album order.
  static std::vector<Gruppe> aus(const Postenliste& posten);

  // The key of an item: "liste:" + its folder for a file in a playlist
  // folder; else, with a non-empty album tag, "album:" + the lower-cased
  // album artist + "|" + the lower-cased album; else "ordner:" + its folder.
  static std::string kennung(const Auftrag::Posten& posten);
  // The title from the first of the sorted items: the playlist folder's
  // name; else the album ("<album artist> — <album>" when there is an album
  // artist); else the name of the item's folder (the folder path itself
  // when that name is empty); "" without items.
  static std::string titelFuer(const Postenliste& sortiert);

  // Puts `neu` at its place in the group's order (after the items it ties
  // with) and renews title and playlist name.
  void nimmAuf(Auftrag::Posten neu);
  // Whether the group's items are ordered as a playlist.
  bool istListe() const;
};

// The groups of a list that is replaced now and then and grows at its end
// in between; appending costs the new items only (plus their insertion into
// their groups), not the whole list.
class Gruppierung {
 public:
  void setze(const Postenliste& posten);
  // Adds items appended to the list; returns the indices of the groups that
  // changed or were made, ascending.
  std::vector<size_t> haengeAn(const Postenliste& neue);
  const std::vector<Gruppe>& gruppen() const { return gruppen_; }
  size_t anzahlPosten() const { return anzahl_; }

 private:
  std::vector<Gruppe> gruppen_;
  std::unordered_map<std::string, size_t> index_;
  size_t anzahl_ = 0;
};
