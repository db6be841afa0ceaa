#pragma once
// Abbild: draws the main window in fixed sample states into PNG files, for
// "--abbild" (window pictures) and "--abbild-store" (store pictures). Nothing
// is scanned, measured, converted or stored; the window's models are in
// preview mode, so the user's filing settings stay as they were.
//
// "--abbild <ordner>" writes 20 files: ten scenes in the light appearance,
// then the same ten in the dark one, each "converter-<scene>-<hell|dunkel>.png":
//   1-leer                  the empty window                          760 × 520
//   2-probelauf             a dry run's six kinds of decision         760 × 520
//   3-schriften             names in seven writing systems            760 × 520
//   4-einsortieren          the filing sheet, replacing in place      the sheet's own
//   4-einsortieren-muster   the filing sheet, filing by pattern       the sheet's own
//   5-abschluss             the emptied window with a closing line    760 × 520
//   6-laeuft                a run in progress                         760 × 900
//   8-liste                 a playlist beside a two-disc album        760 × 760
//   7-fertig                the completion screen                     760 × 520
//   9-waehler               the chooser in a folder with "Caf\xe9"     640 × 440
// (logical pixels; the files have two pixels per logical pixel).
// "--abbild-store <ordner>" writes four light 760 × 760 pictures,
// "converter-store-1-probelauf.png" … "converter-store-4-fertig.png", whose
// folder names, title and playlist follow the program's text language.
//
// Every file written gets one line on standard output: its path, two
// blanks and its size in kB of 1000 bytes ("…/converter-1-leer-hell.png  (61 kB)").
// A picture that cannot be drawn says "Konnte <picture> nicht zeichnen" on
// standard error, one that cannot be written its path and the reason. Every
// picture is tried; those written stay. The folder is not checked
// beforehand.
//
// The renderers run on the main thread before any window exists. Without a
// Qt application they make their own, on Qt's offscreen platform unless
// QT_QPA_PLATFORM names another (so they work without a display), with the
// fixed fonts; they print the installed-layout warning (once per process).
#include <functional>
#include <string>
#include <vector>

#include "QuenlarConverter/fenster/abbild/Vorschau.h"
#include "QuenlarConverter/fenster/waehler/Wahldialog.h"
#include "TovraneCore/Stil/Erscheinung.h"

namespace Abbild {

// The width of every window picture (logical pixels).
inline constexpr int breite = 760;

// Where the lines go (default: standard output and standard error).
struct Ausgaben {
  std::function<void(const std::string& zeile)> aus;
  std::function<void(const std::string& zeile)> fehler;
};

// One picture of a call: a window scene, a filing sheet or the chooser.
struct Szene {
  enum class Art { fenster, blatt, waehler };
  std::string name;        // "2-probelauf", "store-1-probelauf"
  Art art = Art::fenster;
  int hoehe = 0;           // a window scene's height (its width is `breite`)
  Vorschau::Inhalt inhalt; // what a window scene shows
  bool ersetzen = false;   // a filing sheet: replacing in place, or filing by pattern
};

// The size of the chooser's picture (logical pixels).
inline constexpr int waehlerBreite = 640, waehlerHoehe = 440;

// The ten scenes of one appearance, in picture order (new items each call).
std::vector<Szene> szenen();
// The four store scenes, in picture order (new items each call).
std::vector<Szene> storeszenen();

// The chooser of the files and folders to convert over the sample music
// folder (Beispiele.h: waehlerordner()), a file chosen, at its picture's
// size; nothing is read from the disk.
std::unique_ptr<Wahldialog> waehler();

// The preview of a window scene at its size, ready to be drawn.
std::unique_ptr<Vorschau> vorschau(const Szene& szene);

// The 20 window pictures into `nach`; 0 when every one was written, else 1;
// 2 (after a "✘ " line) when the platform the caller named cannot draw.
int schreibe(const std::string& nach, const Ausgaben& ausgaben = {});
// The four store pictures into `nach`; codes as schreibe().
int schreibeStore(const std::string& nach, const Ausgaben& ausgaben = {});
// One filing-sheet picture, `name` + ".png" in `nach`: the sheet over a
// preview model of beispielposten() with filing and emptying the inbox on,
// the collection on a network volume and `ersetzen` as given. True when it
// was written (and its line printed); false after its message otherwise.
bool zeichneBlatt(const std::string& nach, const std::string& name, bool ersetzen, Erscheinung erscheinung,
                  const Ausgaben& ausgaben = {});

}  // namespace Abbild
