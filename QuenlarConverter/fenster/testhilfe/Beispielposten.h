#pragma once
// Sample items for the window's tests and benchmark: single items, the
// sample lists of the window pictures (abbild/Beispiele.h), and long lists
// of many albums.
#include <optional>
#include <string>

#include "QuenlarConverter/fenster/abbild/Beispiele.h"
#include "QuenlarConverter/modell/Modell.h"

namespace fenstertest {

using Auftrag::Absicht;
using Auftrag::Posten;

// One item with the fields the window shows.
inline Posten posten(const std::string& pfad, Absicht absicht, std::optional<double> hz = 440.6,
                     std::optional<double> sicherheit = 0.92) {
  const std::string name = pfad.substr(pfad.rfind('/') + 1);
  std::optional<std::string> bemerkung;
  if (hz) bemerkung = std::to_string(*hz);
  return Posten{.pfad = pfad, .name = name, .format = "FLAC", .gemessenHz = hz, .sicherheit = sicherheit,
                .absicht = absicht, .bemerkung = bemerkung, .grundbemerkung = bemerkung};
}

inline Posten getaggt(const std::string& pfad, Absicht absicht, const std::string& kuenstler, const std::string& album,
                      const std::string& titel, const std::string& nr, std::optional<std::string> cd = std::nullopt) {
  Posten p = posten(pfad, absicht);
  p.albumkuenstler = kuenstler;
  p.kuenstler = kuenstler;
  p.album = album;
  p.titel = titel;
  p.stueckNr = nr;
  p.cdNr = std::move(cd);
  return p;
}

// The sample lists of the window pictures (one per kind of decision, seven
// writing systems, a running album pair, a playlist beside a two-disc album).
using Abbild::beispielposten;
using Abbild::laufposten;
using Abbild::listenposten;
using Abbild::schriftposten;

// `alben` albums of `stuecke` tracks each, by a few artists, all to convert.
inline Postenliste grosseListe(int alben, int stuecke) {
  Postenliste l;
  l.reserve(size_t(alben) * size_t(stuecke));
  for (int a = 0; a < alben; ++a) {
    const std::string kuenstler = "Künstlerin " + std::to_string(a % 37);
    const std::string album = "Album Nummer " + std::to_string(a);
    for (int t = 1; t <= stuecke; ++t)
      l.push_back(getaggt("/home/nutzer/Musik/" + kuenstler + "/" + album + "/" + std::to_string(t) + " Stück.flac",
                          t % 5 == 0 ? Absicht::schonAmZiel : Absicht::umrechnen, kuenstler, album,
                          "Ein Stück mit dem Namen " + std::to_string(t), std::to_string(t)));
  }
  return l;
}

}  // namespace fenstertest
