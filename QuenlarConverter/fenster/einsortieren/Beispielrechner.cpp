/*
 * Turns a copied question into an example path or a refusal, plus an optional warning. beantworte
 * uses its argument and no object state, so the worker can run it; frage wraps it with a running
 * number that is compared before the work and again before delivery. The signal is emitted on this
 * object's thread.
 */
#include "QuenlarConverter/fenster/einsortieren/Beispielrechner.h"

#include <QDir>
#include <QMetaObject>

#include <utility>

#include "ConverterKern/ablage/Einpflegen.h"
#include "ConverterKern/ablage/EinpflegenLauf.h"
#include "QuenlarConverter/gemeinsam/Programmtexte.h"
#include "QuenlarConverter/modell/Pfadtext.h"

namespace {

QString text(const std::string& s) { return QString::fromStdString(s); }

// The sample values of the example before any run.
constexpr char beispielKuenstler[] = "Clara Wendt";
constexpr char beispielAlbum[] = "Lichter über dem Wasser";
constexpr char beispielTitel[] = "Morgenlied";

using Beispielrechnung::mitTilde;

QString beispielpfad(const Beispielfrage& f) {
  if (f.sammlung && f.erster) {
    // When zielweg gives no target, control falls through to the sample values below.
    if (const auto weg = Einpflegen::zielweg(*f.erster, *f.sammlung, f.muster, f.ziel))
      return mitTilde(Pfadtext::text(*weg));
  }
  const QString wurzel = f.sammlung ? mitTilde(Pfadtext::text(*f.sammlung)) : QStringLiteral("<Ordner>");
  QString muster = Pfadtext::text(f.muster);
  const std::pair<const char*, QString> ersatz[] = {
      {"{kuenstler}", QString::fromUtf8(beispielKuenstler)},
      {"{album}", QString::fromUtf8(beispielAlbum)},
      {"{nr}", QStringLiteral("07")},
      {"{titel}", QString::fromUtf8(beispielTitel)},
      {"{stimmung}", text(f.ziel)},
      {"{endung}", QStringLiteral("flac")},
  };
  // Under the collection /srv/musik, "{kuenstler}/{nr} {titel}" becomes "/srv/musik/Clara Wendt/07
  // Morgenlied", followed by the note.
  for (const auto& [platz, wert] : ersatz) muster.replace(QLatin1String(platz), wert);
  return wurzel + QLatin1Char('/') + muster + text(QuenlarConverter::lok("blatt.beispielZusatz"));
}

}  // namespace

namespace Beispielrechnung {

QString mitTilde(const QString& pfad) {
  const QString heim = QDir::homePath();
  // An empty home would make the prefix below just "/", and every absolute path would gain a "~".
  if (heim.isEmpty() || heim == QLatin1String("/")) return pfad;
  if (pfad == heim) return QStringLiteral("~");
  // The added slash keeps /home/abc from matching the home /home/ab, while /home/ab/Musik gives
  // ~/Musik.
  if (pfad.startsWith(heim + QLatin1Char('/'))) return QLatin1Char('~') + pfad.mid(heim.size());
  return pfad;
}

Beispielantwort beantworte(const Beispielfrage& f) {
  Beispielantwort a;
  if (const std::optional<std::string> grund = Einpflegen::pruefeMuster(f.muster)) {
    a.beispiel = text(*grund) + QLatin1Char(' ') + text(QuenlarConverter::lok("blatt.musterGesperrt"));
    a.abgelehnt = true;
  } else {
    a.beispiel = beispielpfad(f);
  }
  // A refused pattern still gets its folder warning.
  if (f.warnen && f.sammlung) {
    if (const auto w = Einpflegen::warnungFuer(*f.sammlung, f.medienordner)) a.warnung = text(*w);
  }
  return a;
}

}  // namespace Beispielrechnung

Beispielrechner::Beispielrechner(QObject* eltern) : QObject(eltern) {}

// faden_ is declared last and so destroyed first, while neueste_, which its tasks read, still
// exists.
Beispielrechner::~Beispielrechner() = default;  // the question in work is finished, the rest dropped

void Beispielrechner::frage(Beispielfrage frage) {
  const uint64_t nummer = ++neueste_;
  faden_.gib([this, nummer, frage = std::move(frage)] {
    if (nummer != neueste_.load()) return;  // overtaken before it began
    Beispielantwort antwort = Beispielrechnung::beantworte(frage);
    // Posted to this object: dropped with it when the sheet is gone.
    QMetaObject::invokeMethod(
        this,
        [this, nummer, antwort = std::move(antwort)] {
          if (nummer != neueste_.load()) return;  // a newer question is on its way
          // Set before the signal, so rechnet() is already false inside directly connected slots.
          beantwortet_ = nummer;
          emit beantwortet(antwort);
        },
        Qt::QueuedConnection);
  });
}
