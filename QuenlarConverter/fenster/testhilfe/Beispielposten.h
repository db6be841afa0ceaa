#pragma once
// Sample items of every kind for the window's tests and benchmark: one per
// decision, a running album pair, seven writing systems, a playlist beside
// a two-disc album, and long lists of many albums.
#include <optional>
#include <string>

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
  return Posten(pfad, name, "FLAC", hz, sicherheit, absicht, bemerkung, std::nullopt, 0, false, std::nullopt);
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

// Six items, one per kind of decision a dry run shows.
inline Postenliste beispielposten() {
  const std::string m = "/home/nutzer/Musik/";
  Postenliste l;
  l.push_back(getaggt(m + "Marta Kron/Lichtfall/04 - Marta Kron - Nordwind.flac", Absicht::umrechnen, "Marta Kron",
                      "Lichtfall", "Nordwind", "4/11"));
  l.push_back(getaggt(m + "Marta Kron/Lichtfall/05 - Marta Kron - Glas.flac", Absicht::schonAmZiel, "Marta Kron",
                      "Lichtfall", "Glas", "5/11"));
  l.push_back(posten(m + "Marta Kron/Lichtfall/Ein sehr langer Dateiname, der nicht in eine Zeile der Liste passt.flac",
                     Absicht::unsicher, 438.2, 0.06));
  l.push_back(posten(m + "Hörbücher/Kapitel 1.m4a", Absicht::sprache, 442.7, 0.04));
  l.push_back(posten(m + "Klavier/07 - Nocturne.flac", Absicht::zielVorhanden, 440.0, 0.96));
  l.push_back(posten(m + "Hörbuch.wma", Absicht::formatUnbekannt, std::nullopt, std::nullopt));
  return l;
}

// A five-track album (four to convert, one at the target) and a
// three-track album of another artist, all to convert.
inline Postenliste laufposten() {
  const std::string m = "/home/nutzer/Musik/";
  Postenliste l;
  const char* titel[] = {"Aufbruch", "Weite", "Ebbe", "Flut", "Heimkehr"};
  for (int i = 0; i < 5; ++i)
    l.push_back(getaggt(m + "Jon Vale/Gezeiten/0" + std::to_string(i + 1) + " - Jon Vale - " + titel[i] + ".flac",
                        i == 4 ? Absicht::schonAmZiel : Absicht::umrechnen, "Jon Vale", "Gezeiten", titel[i],
                        std::to_string(i + 1)));
  const char* zweite[] = {"Morgen", "Mittag", "Abend"};
  for (int i = 0; i < 3; ++i)
    l.push_back(getaggt(m + "Ilse Berg/Tageslauf/1-0" + std::to_string(i + 1) + " " + zweite[i] + ".flac",
                        Absicht::umrechnen, "Ilse Berg", "Tageslauf", zweite[i], std::to_string(i + 1), "1"));
  return l;
}

// Items whose names are in seven writing systems.
inline Postenliste schriftposten() {
  const char* namen[] = {"Калинка.flac", "夜明け — 佐藤.flac", "فيروز — نسم علينا الهوى.flac", "ירושלים של זהב.flac",
                         "月亮代表我的心 — 邓丽君.flac", "아리랑 — 민요.flac", "ลอยกระทง 🎉 Live.m4a"};
  const Absicht absicht[] = {Absicht::umrechnen, Absicht::umrechnen, Absicht::schonAmZiel, Absicht::unsicher,
                             Absicht::umrechnen, Absicht::umrechnen, Absicht::sprache};
  Postenliste l;
  for (int i = 0; i < 7; ++i) l.push_back(posten(std::string("/a/") + namen[i], absicht[i]));
  l[4].quelleUnvollstaendig = true;
  return l;
}

// A playlist of three artists whose file prefixes disagree with their track
// numbers, and a two-disc album in mixed disc order.
inline Postenliste listenposten() {
  const std::string e = "/home/nutzer/Musik-432-Eingang/";
  const std::string liste = e + "Sommer Playlist/";
  Postenliste l;
  l.push_back(getaggt(liste + "03 - Ana Lis - Sonne.flac", Absicht::umrechnen, "Ana Lis", "Sommer", "Sonne", "1"));
  l.push_back(getaggt(liste + "01 - Bo Tan - Wind.flac", Absicht::umrechnen, "Bo Tan", "Sommer", "Wind", "3"));
  l.push_back(getaggt(liste + "02 - Cleo - Sand.flac", Absicht::umrechnen, "Cleo", "Sommer", "Sand", "1"));
  const std::string album = e + "Die Brandung/Doppelt/";
  l.push_back(getaggt(album + "01 - Die Brandung - Lied A.flac", Absicht::umrechnen, "Die Brandung", "Doppelt", "Lied A",
                      "1", "1"));
  l.push_back(getaggt(album + "01_Lied_B_ohne_Muster.flac", Absicht::umrechnen, "Die Brandung", "Doppelt", "Lied B", "1",
                      "2"));
  l.push_back(getaggt(album + "02 - Die Brandung - Lied C.flac", Absicht::umrechnen, "Die Brandung", "Doppelt", "Lied C",
                      "2", "1"));
  l.push_back(getaggt(album + "02 - Die Brandung - Lied A (Live).flac", Absicht::umrechnen, "Die Brandung", "Doppelt",
                      "Lied A (Live)", "2", "2"));
  return l;
}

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
