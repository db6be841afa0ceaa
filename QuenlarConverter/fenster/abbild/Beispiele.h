#pragma once
// The sample data the window pictures are drawn with (Abbild.h): item lists
// of every kind the window shows, made anew on every call, so every item
// has a new identity each time. The window's tests and benchmark use the
// same lists.
//
// The window pictures' samples lie in the music folder of a sample user
// ("/home/nutzer/Musik", the folder Modell::beispielordner() names); the
// store pictures' samples in the home folder of the user "demo", with
// folder names, title and playlist in the language of the program's texts
// (deutsch()).
#include <QString>

#include "QuenlarConverter/fenster/waehler/Ordnerliste.h"
#include "QuenlarConverter/modell/Modell.h"

namespace Abbild {

// ---- Window pictures ------------------------------------------------------

// The inbox folder of every window picture.
QString eingang();
// The report of the closing line and of the completion record: the current
// user's home folder + "/Musik-432/QUENLAR-Bericht.txt".
QString bericht();
// The collection folder of the filing-sheet pictures, on a network volume.
QString sammlung();

// Six items, one per kind of decision: a track to convert, one at the
// target, a name too long for one line that measured unsure, a reading, a
// track whose result already lies beside it, a file of a foreign format.
Postenliste beispielposten();
// Seven items named in seven writing systems (Cyrillic, Japanese, Arabic,
// Hebrew, Chinese, Korean, Thai with an emoji), at "/a/1.flac" … "/a/7.flac".
Postenliste schriftposten();
// Two albums: five tracks of one artist (the fifth at the target) and three
// disc-track numbered tracks of another, all to convert.
Postenliste laufposten();
// A playlist of three artists whose file prefixes disagree with their track
// numbers, and a two-disc album in mixed disc order with one file name off
// the pattern and one title repeated as a live version; tags set.
Postenliste listenposten();

// The folder of the chooser's picture: the sample user's music folder,
// "/home/nutzer/Musik", its entries: three folders (one named in Latin-1,
// "Caf\xe9", as an old file manager or a copied disc names it) and four
// music files, in the chooser's order.
QString waehlerordner();
std::vector<Ordnereintrag> waehlereintraege();

// ---- Store pictures ------------------------------------------------------

// Whether the store samples are German: the program's text language is
// German (also when no language is set).
bool deutsch();
// "/home/demo/Neu eingetroffen" or "/home/demo/New arrivals".
QString storeEingang();
// "Musik" or "Music".
QString storeTitel();
// "Wiedergabeliste – Sonntagabend" or "Playlist – Sunday Evening".
QString storeListe();
// The report of the store's completion record.
QString storeBericht();
// Seven tracks of two albums of two artists (four and three), two of them
// at the target; tags set.
Postenliste storeposten();
// Three playlist entries by three further artists, then the first album of
// storeposten().
Postenliste storeliste();

}  // namespace Abbild
