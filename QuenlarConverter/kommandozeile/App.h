#pragma once
// Start-up of quenlar-converter: the option dispatch that runs one
// command-line tool and ends with its exit code, the help text, the check of
// folder arguments.
//
// Exit codes: 0 success; 1 a check failed or an item ended with `fehler`;
// 2 wrong use (unknown option, missing or wrong folder or value).
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Aufruf {

// The tool options in the order the dispatch tries them.
enum class Werkzeug {
  ausschnitt,
  umschau,
  vergleich,
  spitzen,
  umwandeln,
  probelauf,
  abgeschnitten,
  messen,
  speicherprobe,
  abbildStore,
  abbild,
};

struct Schalter {
  Werkzeug werkzeug;
  std::string_view wort;  // "--umwandeln"
  int pflicht;            // positions that must be there
  int hoechstens;         // positions taken at most; -1: all that follow
  std::string (*aufruf)();  // its positions as the help text shows them: <ordner> [hz] [name]
};
// The dispatch table, in dispatch order.
const std::vector<Schalter>& werkzeuge();
// The options that only go with another ("--quelle", "--einpflegen",
// "--muster", "--eingang-leeren", "--ersetzen", "--sicherung"); each takes
// the word after it as its value.
const std::vector<std::string_view>& unteroptionen();

// What the arguments ask for.
struct Plan {
  enum class Fall {
    werkzeug,   // run `werkzeug` with `werte`
    hilfe,      // "--hilfe" or "-h" somewhere: the help text, code 0
    unbekannt,  // unknown words (`unbekannt`): the help text and them, code 2
    fenster,    // no option at all: the window would start
  };
  Fall fall = Fall::fenster;
  Werkzeug werkzeug = Werkzeug::umwandeln;
  std::vector<std::string> werte;      // the tool's positional arguments
  std::vector<std::string> unbekannt;  // for Fall::unbekannt, in order
  std::vector<std::string> ueberzaehlig;  // for Fall::werkzeug: words no option takes (refused)
  bool warnen = false;                 // some argument begins with "--"
};

// Reads the argument list (index 0 the program path). Nothing is checked on
// disk. A tool's positional arguments are the words after it, up to the
// first word that begins with "--", at most as many as it takes; a tool
// without its required positions is not run. "--hilfe" or "-h" anywhere wins
// over every tool; so does a word that no option knows (beginning with "-",
// "-psn_..." excepted): then every word that was not understood is listed,
// the unknown ones and the options that lack their values. When a tool runs,
// the words that neither it nor a sub-option takes are `ueberzaehlig`.
Plan deute(const std::vector<std::string>& argumente);

// A number position: none when absent, beginning with "--" or no number
// (zahl, Zahlwort.h).
std::optional<double> zahlAn(const std::vector<std::string>& werte, size_t position);

// The value of a sub-option: the word after its first occurrence.
struct Wert {
  bool gegeben = false;              // the option occurs
  std::optional<std::string> wert;   // its value; none when the option is last or followed by a "--" word
};
Wert unteroption(const std::vector<std::string>& argumente, std::string_view option);

}  // namespace Aufruf

// The help text, lines joined by line feeds, no line feed after the last.
const std::string& hilfetext();

// Whether the path is an existing folder; otherwise writes the "✘ " line
// saying what it is instead to standard error.
bool ordnerDa(const std::string& pfad);

// The number after the first "--quelle", or none (absent, last, or no number).
std::optional<double> quelleVonHand(const std::vector<std::string>& argumente);

namespace QuenlarConverterApp {
// What the window part of the program does for the dispatch; each returns
// its exit code. The command line knows nothing of the window beyond these
// calls (the program's entry fills them in).
struct Fenster {
  // The window application, run when the arguments name no option.
  std::function<int()> oeffnen;
  // "--abbild" and "--abbild-store": the pictures into a folder (the word
  // after the option, else the current working directory).
  std::function<int(const std::string& ordner)> abbild;
  std::function<int(const std::string& ordner)> abbildStore;
};
// The dispatch over a whole argument list; returns the exit code. Without a
// window part, a call without options or for pictures says so and returns 2.
int starte(const std::vector<std::string>& argumente, const Fenster& fenster = {});
// The process entry.
int main(int argc, char** argv, const Fenster& fenster = {});
}  // namespace QuenlarConverterApp
