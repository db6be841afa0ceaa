#include "QuenlarConverter/fenster/abbild/Abbild.h"

#include "QuenlarConverter/gemeinsam/Programmtexte.h"

#include <unistd.h>

#include <QApplication>

#include <cstdlib>
#include <memory>
#include <system_error>
#include <vector>

#include "ConverterKern/allgemein/Pfad.h"
#include "ConverterKern/allgemein/Schrift.h"
#include "ConverterKern/allgemein/Systemfehler.h"
#include "ConverterKern/auftrag/Datenquelle.h"
#include "QuenlarConverter/fenster/abbild/Beispiele.h"
#include "QuenlarConverter/fenster/einsortieren/Einsortierblatt.h"
#include "QuenlarConverter/fenster/plattform/Anzeige.h"
#include "QuenlarConverter/fenster/plattform/Dateiwaehler.h"
#include "QuenlarConverter/gemeinsam/Warnung.h"
#include "TovraneCore/Dateien.h"
#include "TovraneCore/Stil/Abbildner.h"
#include "TovraneCore/Stil/Schriften.h"

namespace Abbild {

namespace {

using Art = Szene::Art;

// The Qt application the pictures are drawn in: the one that exists, or one
// of our own for the length of the call.
class Anwendung {
 public:
  Anwendung() {
    if (QCoreApplication::instance()) return;
    // The caller's platform must be able to draw; Qt would abort otherwise.
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
      grund_ = Anzeige::fehlt();
      if (grund_) return;
    } else {
      qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    static int argc = 1;
    static char name[] = "quenlar-converter";
    static char* argv[] = {name, nullptr};
    eigene_ = std::make_unique<QApplication>(argc, argv);
  }
  ~Anwendung() {
    // What the pictures left for later goes before the application does.
    if (eigene_) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Why nothing can be drawn, when the platform the caller named cannot.
  const std::optional<std::string>& grund() const { return grund_; }

 private:
  std::optional<std::string> grund_;
  std::unique_ptr<QApplication> eigene_;
};

void schreibeZeile(int fd, const std::string& zeile) {
  const std::string mitEnde = zeile + "\n";
  (void)Dateien::schreibeGanz(fd, mitEnde.data(), mitEnde.size());
}

void aus(const Ausgaben& a, const std::string& zeile) {
  if (a.aus) {
    a.aus(zeile);
  } else {
    schreibeZeile(STDOUT_FILENO, zeile);
  }
}

void fehler(const Ausgaben& a, const std::string& zeile) {
  if (a.fehler) {
    a.fehler(zeile);
  } else {
    schreibeZeile(STDERR_FILENO, zeile);
  }
}

// Writes the bytes to `pfad` (through a hidden file beside it, replacing a
// picture of that name) and prints its line; the reason when that fails.
bool lege(const QByteArray& png, const std::string& pfad, const Ausgaben& a, std::string& warum) {
  try {
    LokalerOrdner().schreibe(pfad, std::vector<uint8_t>(png.begin(), png.end()));
  } catch (const std::system_error& e) {
    warum = Systemfehler::text(e.code().value());
    return false;
  } catch (const std::exception& e) {
    warum = e.what();
    return false;
  }
  // One unit for every size the program shows: a kB is 1000 bytes.
  aus(a, Schrift::sichtbar(pfad) + "  (" + std::to_string(png.size() / 1000) + " kB)");
  return true;
}

// Writes a picture drawn (or not) under `pfad`; false after its message on
// standard error: that it could not be drawn, or its path and the reason
// it could not be written.
bool liefere(const std::optional<QByteArray>& png, const std::string& bildname, const std::string& pfad,
             const Ausgaben& a) {
  if (!png) {
    fehler(a, QuenlarConverter::lok("abbild.nichtGezeichnet", bildname));
    return false;
  }
  std::string warum;
  if (lege(*png, pfad, a, warum)) return true;
  fehler(a, Schrift::sichtbar(pfad) + ": " + warum);
  return false;
}

// The filing sheet over a preview model of the sample items, filing and
// emptying the inbox on; none when it cannot be drawn.
std::optional<QByteArray> blattbild(bool ersetzen, Erscheinung e) {
  // A preview model: none of these settings is stored.
  Modell modell(beispielposten(), eingang());
  modell.setzeEinpflegen(true);
  modell.setzeErsetzen(ersetzen);
  modell.setzeEinpflegenOrdner(sammlung());
  modell.setzeEingangLeeren(true);
  Einsortierblatt blatt(modell);
  // The example and the warning come from the sheet's worker.
  while (blatt.rechnet()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  return Abbildner::png(blatt, e, 2);
}

// One picture of a scene; false after its message on standard error.
bool fensterbild(const std::string& nach, const std::string& bildname, const Szene& szene, Erscheinung e,
                 const Ausgaben& a) {
  std::optional<QByteArray> png;
  if (szene.art == Art::waehler) {
    const std::unique_ptr<Wahldialog> w = waehler();
    png = Abbildner::png(*w, e, 2);
  } else if (szene.art == Art::blatt) {
    png = blattbild(szene.ersetzen, e);
  } else {
    const std::unique_ptr<Vorschau> v = vorschau(szene);
    png = Abbildner::png(*v, e, 2);
  }
  return liefere(png, bildname, Pfad::verbinde(nach, "converter-" + bildname + ".png"), a);
}

// The application, the warning, then the pictures of `bilder` in order.
template <class Zeichne>
int zeichneAlle(const Ausgaben& a, Zeichne zeichne) {
  Anwendung anwendung;
  if (anwendung.grund()) {
    fehler(a, "✘ " + *anwendung.grund());
    return 2;
  }
  Schriften::einrichten();
  warneAusserhalbDesBuendels();
  const int fehlschlaege = zeichne();
  return fehlschlaege > 0 ? 1 : 0;
}

// The fixed running state of a list: of the items to convert, in list
// order, those at `fertig` done and those at `inArbeit` in work with their
// progress; the overall value on the model's scale, on which converting
// fills the upper half.
LaufVorgabe laufFuer(const Postenliste& posten, const std::vector<int>& fertig,
                     const std::vector<std::pair<int, double>>& inArbeit, double sekunden) {
  std::vector<Auftrag::Kennung> lauf;
  for (const auto& p : posten)
    if (p.absicht == Auftrag::Absicht::umrechnen) lauf.push_back(p.id());
  LaufVorgabe v;
  double summe = 0;
  for (int i : fertig) {
    v.fertig.insert(lauf.at(static_cast<size_t>(i)));
    summe += 1;
  }
  for (const auto& [i, teil] : inArbeit) {
    v.inArbeit.insert(lauf.at(static_cast<size_t>(i)));
    v.teil[lauf.at(static_cast<size_t>(i))] = teil;
    summe += teil;
  }
  v.gesamt = summe / static_cast<double>(lauf.size()) * 0.5 + 0.5;
  v.sekunden = sekunden;
  return v;
}

}  // namespace

std::vector<Szene> szenen() {
  const QString ein = eingang();
  const auto fenster = [&](const char* name, int hoehe, Vorschau::Inhalt inhalt) {
    inhalt.eingang = ein;
    return Szene{name, Art::fenster, hoehe, std::move(inhalt), false};
  };
  const auto blatt = [](const char* name, bool ersetzen) { return Szene{name, Art::blatt, 0, {}, ersetzen}; };

  Vorschau::Inhalt laeuft;
  laeuft.posten = laufposten();
  // Of the seven to convert: the first two done, the third, fourth and
  // sixth in work.
  laeuft.lauf = laufFuer(laeuft.posten, {0, 1}, {{2, 0.64}, {3, 0.31}, {5, 0.12}}, 95);

  Vorschau::Inhalt fertig;
  fertig.feier = Feier{156, 12, 126, 2280, QStringLiteral("432"), false, bericht()};

  Vorschau::Inhalt abschluss;
  abschluss.abschluss = Modell::Abschluss{QString::fromStdString(QuenlarConverter::lok("abbild.beispielAbschluss")), bericht()};

  std::vector<Szene> s;
  s.push_back(fenster("1-leer", 520, {}));
  s.push_back(fenster("2-probelauf", 520, {.posten = beispielposten()}));
  s.push_back(fenster("3-schriften", 520, {.posten = schriftposten()}));
  s.push_back(blatt("4-einsortieren", true));
  s.push_back(blatt("4-einsortieren-muster", false));
  s.push_back(fenster("5-abschluss", 520, std::move(abschluss)));
  s.push_back(fenster("6-laeuft", 900, std::move(laeuft)));
  s.push_back(fenster("8-liste", 760, {.posten = listenposten()}));
  s.push_back(fenster("7-fertig", 520, std::move(fertig)));
  s.push_back(Szene{"9-waehler", Art::waehler, waehlerHoehe, {}, false});
  return s;
}

std::vector<Szene> storeszenen() {
  const auto szene = [](const char* name, Vorschau::Inhalt inhalt) {
    inhalt.eingang = storeEingang();
    inhalt.titel = storeTitel();
    return Szene{name, Art::fenster, 760, std::move(inhalt), false};  // square
  };
  Vorschau::Inhalt laeuft;
  laeuft.posten = storeposten();
  // Of the five to convert: the first two done, the third and fourth in work.
  laeuft.lauf = laufFuer(laeuft.posten, {0, 1}, {{2, 0.58}, {3, 0.27}}, 70);

  Vorschau::Inhalt fertig;
  fertig.feier = Feier{156, 12, 126, 2280, QStringLiteral("432"), false, storeBericht()};

  std::vector<Szene> s;
  s.push_back(szene("store-1-probelauf", {.posten = storeposten()}));
  s.push_back(szene("store-2-liste", {.posten = storeliste()}));
  s.push_back(szene("store-3-laeuft", std::move(laeuft)));
  s.push_back(szene("store-4-fertig", std::move(fertig)));
  return s;
}

std::unique_ptr<Wahldialog> waehler() {
  auto d = std::make_unique<Wahldialog>(Wahldialog::Art::quellen, QString::fromStdString(QuenlarConverter::lok("waehler.frage")),
                                        QString::fromStdString(QuenlarConverter::lok("waehler.knopf")));
  d->setzeFilter(Dateiwaehler::filter(Modell::erlaubteEndungen()));
  d->zeigeVorlage(waehlerordner(), waehlereintraege(), 4);  // the second file chosen
  d->setFixedSize(waehlerBreite, waehlerHoehe);
  return d;
}

std::unique_ptr<Vorschau> vorschau(const Szene& szene) {
  auto v = std::make_unique<Vorschau>(szene.inhalt);
  v->setFixedSize(breite, szene.hoehe);
  return v;
}

bool zeichneBlatt(const std::string& nach, const std::string& name, bool ersetzen, Erscheinung erscheinung,
                  const Ausgaben& ausgaben) {
  return liefere(blattbild(ersetzen, erscheinung), name, Pfad::verbinde(nach, name + ".png"), ausgaben);
}

int schreibe(const std::string& nach, const Ausgaben& ausgaben) {
  return zeichneAlle(ausgaben, [&] {
    int fehlschlaege = 0;
    for (Erscheinung e : {Erscheinung::hell, Erscheinung::dunkel}) {
      const std::string art(Erscheinungen::name(e));
      for (const Szene& s : szenen()) {
        const std::string bildname = s.name + "-" + art;
        if (!fensterbild(nach, bildname, s, e, ausgaben)) ++fehlschlaege;
      }
    }
    return fehlschlaege;
  });
}

int schreibeStore(const std::string& nach, const Ausgaben& ausgaben) {
  return zeichneAlle(ausgaben, [&] {
    int fehlschlaege = 0;
    for (const Szene& s : storeszenen())
      if (!fensterbild(nach, s.name, s, Erscheinung::hell, ausgaben)) ++fehlschlaege;
    return fehlschlaege;
  });
}

}  // namespace Abbild
