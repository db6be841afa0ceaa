#pragma once
// Output of the command-line tools: results go to standard output, progress
// and diagnostics to standard error. Every call writes its text in one piece
// under one process-wide lock, so lines written from worker threads never
// interleave.
//
// Also the small column helpers of the tables the tools print.
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>

namespace Ausgabe {

// Writes `text` as it stands (no line feed added).
void aus(std::string_view text);
void fehler(std::string_view text);
// Writes `text` followed by a line feed, as one piece.
void ausZeile(std::string_view text);
void fehlerZeile(std::string_view text);

// Progress of a long phase on standard error ("  Messen 3/12"). On a
// terminal it is one line that every call overwrites; lines written meanwhile
// appear above it. Into a file or a pipe every call writes a whole line of its
// own, without carriage returns.
void stand(std::string_view text);
// The phase is over: a progress line on the terminal is wiped.
void standEnde();
// The text of a counter: "  " + was + " " + k + "/" + n ("  Messen 3/12").
std::string zaehler(std::string_view was, int k, int n);

// A counter that worker threads advance, each with the count it reached:
// shown as stand(zaehler(was, k, n)), a count below one already shown is
// left out, so that the line never runs backwards.
class Zaehlwerk {
 public:
  explicit Zaehlwerk(std::string was) : was_(std::move(was)) {}
  void zeige(int k, int n);

 private:
  std::string was_;
  std::mutex schloss_;
  int gezeigt_ = 0;
};

// The error number of the first write to standard output that failed (a
// full disk, a closed file), or 0 while every write went through.
int ausFehler();

// Sends both streams to other descriptors (tests); negative values restore
// standard output and standard error. Forgets a failed write and the
// progress line.
void umleiten(int aus, int fehler);

// Number of user-perceived characters (grapheme clusters) of UTF-8 text;
// text that is not valid UTF-8 counts one per byte that starts a character.
std::size_t zeichenzahl(std::string_view text);
// The first `hoechstens` user-perceived characters of the text.
std::string anfang(std::string_view text, std::size_t hoechstens);
// The text cut to `schnitt` characters and filled with blanks to `breite`.
std::string spalte(std::string_view text, std::size_t schnitt, std::size_t breite);

}  // namespace Ausgabe
