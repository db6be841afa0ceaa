#pragma once
// StueckZustand: how one item of the result list is shown: being converted
// (with its progress), left as it is (with the reason), waiting, done or
// failed. The result list derives it from the model's run sets; rows and
// cards draw from it.
#include <QColor>
#include <QString>

#include "ConverterKern/auftrag/Auftrag.h"
#include "QuenlarConverter/modell/Modell.h"
#include "QuenlarConverter/fenster/bausteine/Fensterfarben.h"

struct StueckZustand {
  enum class Art { laeuft, bleibt, wartet, fertig, fehler };

  Art art = Art::wartet;
  double wert = 0;                                  // laeuft: progress 0 ... 1
  Auftrag::Absicht grund = Auftrag::Absicht::umrechnen;  // bleibt: the reason

  static StueckZustand laeuft(double wert) { return {Art::laeuft, wert, Auftrag::Absicht::umrechnen}; }
  static StueckZustand bleibt(Auftrag::Absicht grund) { return {Art::bleibt, 0, grund}; }
  static StueckZustand wartet() { return {Art::wartet, 0, Auftrag::Absicht::umrechnen}; }
  static StueckZustand fertig() { return {Art::fertig, 0, Auftrag::Absicht::umrechnen}; }
  static StueckZustand fehler() { return {Art::fehler, 0, Auftrag::Absicht::umrechnen}; }

  // The state of `posten` in a run, tested in this order: failed (decision
  // fehler); done (in `fertig`, or it has a result); in work (in
  // `inArbeit`, with its value of `teil`, else 0); waiting (decision
  // umrechnen); otherwise left as it is, with the decision.
  static StueckZustand von(const Auftrag::Posten& posten, const Kennungen& inArbeit, const Kennungen& fertig,
                           const Teilfortschritte& teil);

  // Equal cases; laeuft also compares the progress, bleibt the reason.
  bool operator==(const StueckZustand& b) const;
};

namespace Bleibt {

// The state word of an item left unconverted for `grund`.
QString wort(Auftrag::Absicht grund);

// The signal colour of a reason, as a row on a card shows it (readable on
// the card and on the row's tint under the pointer): green for at the
// target and already retuned, orange for unsure and target present, red for
// failed; an invalid colour for the rest (they take the secondary text
// colour).
QColor signalfarbe(Auftrag::Absicht grund, const Farbsatz& f);

}  // namespace Bleibt
