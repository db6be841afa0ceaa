#pragma once
// Beispielrechner: the filing sheet's example path and collection warning,
// worked out on a thread of its own (the real target reads the tags of a
// result, the warning lists the collection folder). The sheet asks with the
// values it shows; every answer comes back to the asker's thread through a
// queued call, and only the answer to the newest question is delivered:
// a question that a newer one overtook is skipped or its answer dropped.
#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ConverterKern/auftrag/Auftrag.h"
#include "QuenlarConverter/modell/Arbeitsfaden.h"

// What the example depends on, copied out of the model.
struct Beispielfrage {
  std::string muster;                         // the naming pattern
  std::optional<std::string> sammlung{};      // the collection folder
  std::string ziel;                           // name of the target tuning ("432")
  std::optional<Auftrag::Posten> erster{};    // the first converted item with a result
  bool warnen = false;                        // filing on with a collection folder
  std::vector<std::string> medienordner{};    // the media application's folders
};

struct Beispielantwort {
  QString beispiel;            // the example path, or the refusal of the pattern
  bool abgelehnt = false;      // the pattern names no file
  std::optional<QString> warnung{};  // the warning for the collection folder
};

namespace Beispielrechnung {
// The answer, on any thread: the refusal of a pattern that names no file;
// else the real target of `erster` when the core forms one; else the
// pattern filled with sample values under the collection folder ("<Ordner>"
// without one), with the sample note. Paths with the home folder as "~".
Beispielantwort beantworte(const Beispielfrage& frage);
// A path with the home folder written as "~".
QString mitTilde(const QString& pfad);
}  // namespace Beispielrechnung

class Beispielrechner : public QObject {
  Q_OBJECT

 public:
  explicit Beispielrechner(QObject* eltern = nullptr);
  ~Beispielrechner() override;  // waits for the question being worked on

  // Asks anew; the answer arrives as `beantwortet` in a later turn of the
  // event loop.
  void frage(Beispielfrage frage);
  // Whether the newest question is still unanswered.
  bool rechnet() const { return beantwortet_ != neueste_.load(); }

 signals:
  void beantwortet(const Beispielantwort& antwort);

 private:
  std::atomic<uint64_t> neueste_{0};
  uint64_t beantwortet_ = 0;
  // Questions still waiting when the sheet goes are dropped.
  Arbeitsfaden faden_{Arbeitsfaden::Ende::wartendeFallenWeg};
};
