#pragma once
// Berichtschreiber: writes the report of a list beside its source folder on
// a thread of its own, so that the window never waits for the disk ("Bericht
// sichern"). The asker copies what the report says out of the model; the
// folders are taken as a run takes them (absolute, links resolved) and the
// text is made on that thread too. Reports are written one after another in
// the order asked for; every outcome comes back to the asker's thread as a
// queued signal. Going away, it writes what it was asked for first.
#include <QObject>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ConverterKern/auftrag/Auftrag.h"
#include "QuenlarConverter/modell/Arbeitsfaden.h"

// What a report is made of, copied out of the model.
struct Berichtauftrag {
  std::vector<Auftrag::Posten> posten;
  Auftrag::Einstellungen einstellungen;
  std::string ordner;                      // the source folder, as chosen
  std::optional<std::string> sammlung{};   // the collection folder, with filing on
  bool probelauf = false;                  // the list of a dry run (no result paths)
};

class Berichtschreiber : public QObject {
  Q_OBJECT

 public:
  explicit Berichtschreiber(QObject* eltern = nullptr);
  ~Berichtschreiber() override;  // writes what it was asked for, then ends

  // Asks for a report; returns the number `geschrieben` will carry.
  uint64_t schreibe(Berichtauftrag auftrag);

  // The report itself, on any thread: its path, or none when it could not
  // be written.
  static std::optional<std::string> schreibeJetzt(const Berichtauftrag& auftrag);

 signals:
  // The report asked for as `nummer` is written at `pfad`, or could not be.
  void geschrieben(uint64_t nummer, const std::optional<std::string>& pfad);

 private:
  uint64_t naechste_ = 0;
  Arbeitsfaden faden_{Arbeitsfaden::Ende::wartendeDavor};
};
