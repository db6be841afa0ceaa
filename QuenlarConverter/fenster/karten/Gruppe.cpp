/*
 * Sorts items into cards by a text key and keeps the cards up to date while the list grows. index_
 * maps a key to its group's position in gruppen_; new groups go to the end, so cards stand in the
 * order their first items appeared and their positions hold until the next setze. setze rebuilds
 * everything, haengeAn adds to what is there. Title and playlist name come from a group's first
 * item, so they are read after the items are in order.
 */
#include "QuenlarConverter/fenster/karten/Gruppe.h"

#include <algorithm>
#include <set>

#include "ConverterKern/ablage/Einpflegen.h"
#include "ConverterKern/lauf/AuftragAlbum.h"
#include "TovraneCore/Pfadteile.h"
#include "TovraneCore/Utf8.h"

namespace {

bool leer(const std::optional<std::string>& s) { return !s || s->empty(); }

}  // namespace

std::string Gruppe::kennung(const Auftrag::Posten& p) {
  const std::string ordner = Pfadteile::ohneName(p.pfad);
  if (Einpflegen::listenordner(p.pfad)) return "liste:" + ordner;
  // Lower-casing brings differently written tags onto one card: artist "Ada" with album "Blau"
  // gives "album:ada|blau", and without an artist "album:|blau".
  if (!leer(p.album)) return "album:" + Utf8::klein(p.albumkuenstler.value_or("")) + "|" + Utf8::klein(*p.album);
  return "ordner:" + ordner;
}

std::string Gruppe::titelFuer(const Postenliste& sortiert) {
  if (sortiert.empty()) return {};
  const Auftrag::Posten& p = sortiert.front();
  if (auto liste = Einpflegen::listenordner(p.pfad)) return *liste;
  if (!leer(p.album)) return leer(p.albumkuenstler) ? *p.album : *p.albumkuenstler + " — " + *p.album;
  const std::string ordner = Pfadteile::ohneName(p.pfad);
  const std::string name = Pfadteile::name(ordner);
  return name.empty() ? ordner : name;
}

bool Gruppe::istListe() const { return schluessel.rfind("liste:", 0) == 0; }

void Gruppe::nimmAuf(Auftrag::Posten neu) {
  const auto vor = istListe() ? &Auftrag::vorInListe : &Auftrag::vorImAlbum;
  // The binary search needs posten already sorted by `vor`.
  const auto stelle = std::upper_bound(posten.begin(), posten.end(), neu, vor);
  // Taken before the insert, which can invalidate `stelle`.
  const bool vorne = stelle == posten.begin();
  posten.insert(stelle, std::move(neu));
  // Title and playlist name depend on the front item alone, so an insert further back leaves them
  // as they are.
  if (vorne || posten.size() == 1) {
    titel = titelFuer(posten);
    liste = Einpflegen::listenordner(posten.front().pfad);
  }
}

std::vector<Gruppe> Gruppe::aus(const Postenliste& posten) {
  Gruppierung g;
  g.setze(posten);
  return g.gruppen();
}

void Gruppierung::setze(const Postenliste& posten) {
  gruppen_.clear();
  index_.clear();
  anzahl_ = 0;
  // Collect first, then sort each group once.
  for (const Auftrag::Posten& p : posten) {
    std::string k = Gruppe::kennung(p);
    // The map copies `k`, which can therefore still be moved into the new group; the current size
    // is the index that group will get.
    auto [it, neu] = index_.try_emplace(k, gruppen_.size());
    if (neu) gruppen_.push_back(Gruppe{std::move(k), {}, {}, std::nullopt});
    gruppen_[it->second].posten.push_back(p);
  }
  for (Gruppe& g : gruppen_) {
    g.posten = g.istListe() ? Auftrag::inListenReihenfolge(std::move(g.posten))
                            : Auftrag::inAlbumReihenfolge(std::move(g.posten));
    g.titel = Gruppe::titelFuer(g.posten);
    // front() exists, since a group is made together with its first item.
    g.liste = Einpflegen::listenordner(g.posten.front().pfad);
  }
  anzahl_ = posten.size();
}

std::vector<size_t> Gruppierung::haengeAn(const Postenliste& neue) {
  std::set<size_t> geaendert;
  for (const Auftrag::Posten& p : neue) {
    std::string k = Gruppe::kennung(p);
    auto [it, neu] = index_.try_emplace(k, gruppen_.size());
    if (neu) gruppen_.push_back(Gruppe{std::move(k), {}, {}, std::nullopt});
    gruppen_[it->second].nimmAuf(p);
    // The set drops repeats and sorts: items landing in groups 4, 1 and 4 return {1, 4}.
    geaendert.insert(it->second);
  }
  anzahl_ += neue.size();
  return {geaendert.begin(), geaendert.end()};
}
