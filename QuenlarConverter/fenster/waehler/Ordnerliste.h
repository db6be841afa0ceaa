#pragma once
// Ordnerliste: what the chooser shows of one folder, read from the folder's
// bytes. Every name stays as it is on disk, a name that is not UTF-8
// included ("Caf\xe9"; Qt's own folder classes skip such entries), and is
// shown through Pfadtext, where such a byte reads as a replacement mark.
// Hidden entries (a leading dot) are left out, as is anything that is
// neither a folder nor a regular file (symbolic links followed). Folders
// come first, then files, each in the order people sort: the locale's
// collation, digits compared as numbers.
//
// Ordnerleser lists off the main thread, so that a slow mount never holds
// the window: every answer comes back to the asker's thread through a queued
// call, and only the answer to the newest question is delivered. Its thread
// is its own and is left to finish alone when the reader goes (a folder that
// hangs on a dead mount does not hold up closing the chooser).
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct Ordnereintrag {
  std::string name;  // as on disk
  QString anzeige;   // Pfadtext::text(name)
  bool ordner = false;

  // Whether the name's extension, in lower case, is one of `endungen`
  // (lower case, without the dot).
  bool hatEndung(const QStringList& endungen) const;
};

struct Ordnerinhalt {
  std::string ordner;                    // the folder listed, as asked
  std::vector<Ordnereintrag> eintraege{};  // sorted as above
  int fehler = 0;                        // errno when it could not be listed (its entries then empty)
};

namespace Ordnerliste {

// The folder's entries, on any thread.
Ordnerinhalt lies(const std::string& ordner);
// Folders first, then files, each in the locale's order with numbers.
void sortiere(std::vector<Ordnereintrag>& eintraege);
// A typed location as a path: "~" and "~/…" under the home folder, a
// relative one under `hier`; "." and ".." folded, a trailing "/" dropped.
// Empty for an empty text.
std::string aufgeloest(const QString& getippt, const std::string& hier);

}  // namespace Ordnerliste

class Ordnerleser : public QObject {
  Q_OBJECT

 public:
  explicit Ordnerleser(QObject* eltern = nullptr);
  ~Ordnerleser() override;

  // Asks anew; the answer arrives as `gelesen` in a later turn of the event
  // loop (unless a newer question overtook it).
  void frage(std::string ordner);
  // Whether the newest question is still unanswered.
  bool liest() const { return beantwortet_ != neueste_; }

 signals:
  void gelesen(const Ordnerinhalt& inhalt);

 private:
  struct Gemeinsam;
  static void arbeite(std::shared_ptr<Gemeinsam> g);
  void nimm(uint64_t nummer, Ordnerinhalt inhalt);

  std::shared_ptr<Gemeinsam> gemeinsam_;
  uint64_t neueste_ = 0;
  uint64_t beantwortet_ = 0;
};
