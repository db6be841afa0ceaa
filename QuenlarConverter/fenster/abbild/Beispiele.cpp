/*
 * Supplies the made-up paths, track lists and texts that the sample pictures show; the paths are
 * only put together as strings and no file is opened. Each list function builds a new list from a
 * small table, and its rows pass through posten(), mostly by way of imOrdner(), with etikettiere()
 * adding tags where a scene needs them. The store functions choose German or English wording by
 * the text language. List order and the number of items to convert matter, because the scenes pick
 * items by position.
 */
#include "QuenlarConverter/fenster/abbild/Beispiele.h"

#include <string>
#include <utility>

#include "ConverterKern/ablage/Einpflegen.h"
#include "ConverterKern/allgemein/Sprache.h"
#include "QuenlarConverter/modell/Pfadtext.h"
#include "TovraneCore/Texte.h"
#include "TovraneCore/plattform/Heimordner.h"

namespace Abbild {

namespace {

using Auftrag::Absicht;
using Auftrag::Posten;

// Ends in "/", because the functions below append folder and file names to it directly.
const std::string musik = "/home/nutzer/Musik/";

// The note of an item to convert: "441.0 → 432.0 Hz".
std::string nachZiel(double hz) { return Texte::formatiere("%.1f → 432.0 Hz", hz); }

// An item with no result, no attenuation, a readable source and no
// separate reason note; in a playlist folder with the position of its name,
// as a dry run sets it for a folder without a table.
Posten posten(std::string pfad, std::string name, std::string format, std::optional<double> hz,
              std::optional<double> sicherheit, Absicht absicht, std::optional<std::string> bemerkung) {
  // bemerkung is copied twice rather than moved, so that the note and the reason note start out
  // equal.
  Posten p{.pfad = std::move(pfad), .name = std::move(name), .format = std::move(format), .gemessenHz = hz,
           .sicherheit = sicherheit, .absicht = absicht, .bemerkung = bemerkung, .grundbemerkung = bemerkung};
  // Reads p.pfad and p.name, not the parameters: those were moved into p above and no longer hold
  // the text.
  if (Einpflegen::listenordner(p.pfad)) p.listenplatz = Einpflegen::listenplatz(p.name);
  return p;
}

// An item in `ordner` (ending in "/") named `name`.
Posten imOrdner(const std::string& ordner, const std::string& name, std::string format, std::optional<double> hz,
                std::optional<double> sicherheit, Absicht absicht, std::optional<std::string> bemerkung) {
  return posten(ordner + name, name, std::move(format), hz, sicherheit, absicht, std::move(bemerkung));
}

// The tags of a track: album, artist as album artist too, title, numbers.
void etikettiere(Posten& p, const std::string& album, const std::string& kuenstler, const std::string& titel,
                 std::optional<std::string> nr, std::optional<std::string> cd = std::nullopt) {
  p.album = album;
  p.albumkuenstler = kuenstler;
  p.kuenstler = kuenstler;
  p.titel = titel;
  p.stueckNr = std::move(nr);
  p.cdNr = std::move(cd);
}

// "03 - Artist - Title.flac"
std::string dateiname(const std::string& nr, const std::string& kuenstler, const std::string& titel) {
  return nr + " - " + kuenstler + " - " + titel + ".flac";
}

}  // namespace

// ---------------------------------------------------------------------------
// Window pictures

QString eingang() { return QString::fromStdString(musik + "Neu eingetroffen"); }

// Starts from the home folder that Heimordner reports, not from the fixed `musik`, so this path
// may differ between accounts.
QString bericht() { return QString::fromStdString(Heimordner::eigener() + "/Musik-432/QUENLAR-Bericht.txt"); }

QString sammlung() { return QStringLiteral("/media/nutzer/Heimserver/Music"); }

// Drops the closing slash: "/home/nutzer/Musik/" becomes "/home/nutzer/Musik".
QString waehlerordner() { return QString::fromStdString(musik.substr(0, musik.size() - 1)); }

std::vector<Ordnereintrag> waehlereintraege() {
  std::vector<Ordnereintrag> e;
  // The first name holds the single byte E9, which is not valid UTF-8. .name keeps the raw bytes
  // as a file system would give them, while .anzeige gets the text form made by Pfadtext.
  for (const char* o : {"Caf\xe9", "Marta Kron", "Neu eingetroffen"})
    e.push_back({.name = o, .anzeige = Pfadtext::text(std::string(o)), .ordner = true});
  for (const char* d : {"01 - Morgenlied.flac", "02 - Nocturne in Es.flac", "03 - Lichtfall.m4a", "10 - Abendlied.wav"})
    e.push_back({.name = d, .anzeige = Pfadtext::text(std::string(d)), .ordner = false});
  // The chooser picture selects index 4 of the sorted result. With the three folders first, at 0
  // to 2, that is the second file; adding or removing an entry can move the selection.
  Ordnerliste::sortiere(e);
  return e;
}

// One item for each of six values of Absicht. The figures in a note are passed separately from the
// item's own fields and must be kept equal by hand: a certainty of 0.06 goes with 6.0 in its note.
Postenliste beispielposten() {
  const std::string album = musik + "Marta Kron/Lichtfall/";
  const std::string klavier = "07 - Nocturne in Es";
  Postenliste l;
  l.push_back(imOrdner(album, dateiname("04", "Marta Kron", "Nordwind"), "FLAC", 441.0, 0.85, Absicht::umrechnen,
                       nachZiel(441.0)));
  l.push_back(imOrdner(album, dateiname("05", "Marta Kron", "Glas"), "FLAC", 431.8, 0.98, Absicht::schonAmZiel,
                       lok("grund.amZiel", 431.8, 432.0)));
  // 78 characters with the extension: too long for one line of the list.
  l.push_back(imOrdner(album, "Dieses Stück hat einen Namen, der viel zu lang für eine einzige Zeile ist.flac", "FLAC",
                       438.2, 0.06, Absicht::unsicher, lok("grund.unsicher", 438.2, 6.0)));
  l.push_back(imOrdner(musik + "Hörbücher/Der Leuchtturm/", "Kapitel 01 - Ankunft.m4a", "ALAC", 442.7, 0.04,
                       Absicht::sprache, lok("grund.sprache")));
  // `klavier` serves both the source name and the existing target named in the note, so the two
  // differ only by " (432 Hz)".
  l.push_back(imOrdner(musik + "Klavier/", klavier + ".flac", "FLAC", 440.0, 0.96, Absicht::zielVorhanden,
                       lok("grund.zielVorhanden", klavier + " (432 Hz).flac")));
  l.push_back(imOrdner(musik, "Der Zauberberg (Hörbuch).wma", "WMA", std::nullopt, std::nullopt,
                       Absicht::formatUnbekannt, lok("grund.korb1")));
  return l;
}

Postenliste schriftposten() {
  struct Zeile {
    const char* name;
    const char* format;
    double hz, sicherheit;
    Absicht absicht;
    const char* bemerkung;
  };
  static const Zeile zeilen[] = {
      {"Калинка.flac", "FLAC", 441.0, 0.94, Absicht::umrechnen, "441.0 → 432.0 Hz"},
      {"夜明けの歌 — 佐藤ひかり.flac", "FLAC", 439.8, 0.91, Absicht::umrechnen, "439.8 → 432.0 Hz"},
      {"فيروز — نسم علينا الهوى.flac", "FLAC", 431.9, 0.88, Absicht::schonAmZiel, "431.9 Hz, Ziel 432.0 Hz — kein Grund"},
      {"ירושלים של זהב.flac", "FLAC", 442.3, 0.05, Absicht::unsicher, "442.3 Hz, aber nur 5 % sicher"},
      {"月亮代表我的心 — 邓丽君.flac", "FLAC", 440.2, 0.96, Absicht::umrechnen, "440.2 → 432.0 Hz"},
      {"아리랑 — 김소희.flac", "FLAC", 438.9, 0.93, Absicht::umrechnen, "438.9 → 432.0 Hz"},
      {"ลอยกระทง 🎉 Live.flac", "ALAC", 443.1, 0.03, Absicht::sprache, "Reine Sprache — nichts zu tun."},
  };
  Postenliste l;
  int i = 0;
  // The paths are plain numbers, "/a/1.flac" to "/a/7.flac", distinct and apart from the names on
  // show; hence posten() and not imOrdner(), which would put the name into the path.
  for (const Zeile& z : zeilen)
    l.push_back(posten("/a/" + std::to_string(++i) + ".flac", z.name, z.format, z.hz, z.sicherheit, z.absicht,
                       std::string(z.bemerkung)));
  // Marks the fifth row by position, so it must follow if the table is reordered.
  l[4].quelleUnvollstaendig = true;
  return l;
}

// Eight items, of which seven are to be converted: the fifth is already at the target and is
// skipped when the running scene counts. That scene uses positions 0 to 5 of the seven, with two
// done and three at 0.64, 0.31 and 0.12, so its overall value is 3.07 / 7 · 0.5 + 0.5, about 0.72.
// Too few items to convert would make its at() throw.
Postenliste laufposten() {
  Postenliste l;
  const std::string erstes = musik + "Jon Vale/Gezeiten/";
  const char* titel[] = {"Aufbruch", "Weite", "Ebbe", "Flut", "Heimkehr"};
  const double hz[] = {441.2, 440.8, 441.0, 440.6, 432.1};
  for (int i = 0; i < 5; ++i)
    l.push_back(imOrdner(erstes, dateiname("0" + std::to_string(i + 1), "Jon Vale", titel[i]), "FLAC", hz[i], 0.93,
                         i == 4 ? Absicht::schonAmZiel : Absicht::umrechnen, nachZiel(hz[i])));
  const std::string zweites = musik + "Ilse Berg/Tageslauf/";
  const char* zweite[] = {"Morgen", "Mittag", "Abend"};
  const double hz2[] = {430.4, 430.5, 430.2};
  for (int i = 0; i < 3; ++i)
    l.push_back(imOrdner(zweites, "1-0" + std::to_string(i + 1) + " " + zweite[i] + ".flac", "FLAC", hz2[i], 0.93,
                         Absicht::umrechnen, nachZiel(hz2[i])));
  return l;
}

Postenliste listenposten() {
  const std::string eingangsordner = "/home/nutzer/Musik-432-Eingang/";
  const std::string liste = "Sommerabend-Playlist";
  const std::string band = "Die Brandung", album = "Zwei Ufer";
  struct Zeile {
    std::string ordner, name, album, kuenstler, titel;
    std::optional<std::string> nr, cd;
  };
  const std::string listenordner = eingangsordner + liste + "/";
  const std::string albumordner = eingangsordner + band + "/" + album + "/";
  // Rows are deliberately at odds with simple sorting. In the playlist the file names say 03, 01,
  // 02 while the track tags say 1, 3, 1. In the album, track numbers 1 and 2 occur on both discs,
  // so only the disc tag tells them apart, and one file name lacks the usual pattern.
  const std::vector<Zeile> zeilen = {
      {listenordner, dateiname("03", "Ana Lis", "Sonnenstaub"), liste, "Ana Lis", "Sonnenstaub", "1", std::nullopt},
      {listenordner, dateiname("01", "Bo Tan", "Westwind"), liste, "Bo Tan", "Westwind", "3", std::nullopt},
      {listenordner, dateiname("02", "Cleo Marr", "Sandbank"), liste, "Cleo Marr", "Sandbank", "1", std::nullopt},
      {albumordner, dateiname("01", band, "Leuchtfeuer"), album, band, "Leuchtfeuer", "1", "1"},
      {albumordner, "01_Salz_im_Haar.flac", album, band, "Salz im Haar", "1", "2"},
      {albumordner, dateiname("02", band, "Nebelhorn"), album, band, "Nebelhorn", "2", "1"},
      {albumordner, dateiname("02", band, "Leuchtfeuer (Live)"), album, band, "Leuchtfeuer (Live)", "2", "2"},
  };
  Postenliste l;
  for (const Zeile& z : zeilen) {
    Posten p = imOrdner(z.ordner, z.name, "FLAC", 440.6, 0.92, Absicht::umrechnen, nachZiel(440.6));
    // Sets the album artist from the track's artist too, so the playlist's items share one album
    // but have three album artists.
    etikettiere(p, z.album, z.kuenstler, z.titel, z.nr, z.cd);
    l.push_back(std::move(p));
  }
  return l;
}

// ---------------------------------------------------------------------------
// Store pictures

bool deutsch() { return Texte::sprache() == "de"; }

QString storeEingang() {
  // Any language other than German gets the English wording.
  return deutsch() ? QStringLiteral("/home/demo/Neu eingetroffen") : QStringLiteral("/home/demo/New arrivals");
}

QString storeTitel() { return deutsch() ? QStringLiteral("Musik") : QStringLiteral("Music"); }

QString storeListe() {
  return deutsch() ? QStringLiteral("Wiedergabeliste – Sonntagabend") : QStringLiteral("Playlist – Sunday Evening");
}

QString storeBericht() { return QStringLiteral("/home/demo/Music/QUENLAR-Bericht.txt"); }

namespace {

// A store track: "<nr> - <artist> - <title>.flac" in `ordner`, tagged.
Posten storestueck(const std::string& ordner, const std::string& album, const std::string& kuenstler,
                   const std::string& nr, const std::string& titel, double hz, double sicherheit, Absicht absicht) {
  // Knows two cases only: an item at the target gets that reason, and any other Absicht gets the
  // conversion note, such as "441.2 → 432.0 Hz".
  const std::string bemerkung = absicht == Absicht::schonAmZiel ? lok("grund.amZiel", hz, 432.0) : nachZiel(hz);
  Posten p = imOrdner(ordner, dateiname(nr, kuenstler, titel), "FLAC", hz, sicherheit, absicht, bemerkung);
  etikettiere(p, album, kuenstler, titel, nr);
  return p;
}

}  // namespace

Postenliste storeposten() {
  struct Zeile {
    int album;
    const char* nr;
    const char* titel;
    double hz, sicherheit;
    Absicht absicht;
  };
  const std::pair<std::string, std::string> alben[] = {{"Lena Sommer", "Golden Light"}, {"Noah Wilde", "Open Fields"}};
  static const Zeile zeilen[] = {
      {0, "01", "Daybreak", 440.0, 0.93, Absicht::umrechnen},
      {0, "02", "Over the Rooftops", 441.2, 0.93, Absicht::umrechnen},
      {0, "03", "Still Water", 432.1, 0.97, Absicht::schonAmZiel},
      {0, "04", "Homeward", 440.6, 0.93, Absicht::umrechnen},
      {1, "01", "First Snow", 438.5, 0.93, Absicht::umrechnen},
      {1, "02", "Northern Lights", 443.0, 0.93, Absicht::umrechnen},
      {1, "03", "Resting Pulse", 431.9, 0.96, Absicht::schonAmZiel},
  };
  Postenliste l;
  for (const Zeile& z : zeilen) {
    // z.album indexes alben unchecked, so a row may only use 0 or 1. Five rows are to be
    // converted; as the third row is not, the running store scene's third and fourth items are
    // "Homeward" and "First Snow".
    const auto& [kuenstler, album] = alben[z.album];
    l.push_back(storestueck("/home/demo/Music/" + kuenstler + "/" + album + "/", album, kuenstler, z.nr, z.titel, z.hz,
                            z.sicherheit, z.absicht));
  }
  return l;
}

Postenliste storeliste() {
  // The list's name is both the folder name and the album tag, so the two agree in either
  // language.
  const std::string liste = storeListe().toStdString();
  const std::string ordner = "/home/demo/Inbox/" + liste + "/";
  struct Zeile {
    const char* nr;
    const char* kuenstler;
    const char* titel;
    double hz;
  };
  static const Zeile zeilen[] = {
      {"01", "Mira Lux", "Afterglow", 440.4},
      {"02", "Theo Brandt", "Candlelight", 439.7},
      {"03", "Ella Moor", "Last Ferry", 440.9},
  };
  Postenliste l;
  for (const Zeile& z : zeilen)
    l.push_back(storestueck(ordner, liste, z.kuenstler, z.nr, z.titel, z.hz, 0.93, Absicht::umrechnen));
  Postenliste album = storeposten();
  // Takes the first four items, which are exactly the first album, giving seven with the
  // playlist's three. The 4 must change with the number of rows that album has in storeposten().
  l.insert(l.end(), album.begin(), album.begin() + 4);
  return l;
}

}  // namespace Abbild
