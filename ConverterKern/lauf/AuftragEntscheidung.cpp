// The per-file decision: every directory entry becomes one item that says
// whether the file is converted and, if not, why. The cheap checks come
// first, so that a file that will not be converted is never measured.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <cerrno>
#include <cmath>
#include <unordered_map>

#include "ConverterKern/auftrag/Auftrag.h"
#include "ConverterKern/lauf/AuftragEntscheidung.h"
#include "ConverterKern/ablage/Einpflegen.h"
#include "Etiketten/Metadaten.h"
#include "ConverterKern/allgemein/Pfad.h"
#include "ConverterKern/allgemein/Sprache.h"
#include "ConverterKern/audio/Quelldatei.h"
#include "ConverterKern/audio/Tondatei.h"
#include "ConverterKern/lauf/AuftragAlbum.h"
#include "ConverterKern/allgemein/Zuschnitt.h"
#include "TovraneCore/Utf8.h"
#include "TovraneCore/Dateien.h"

namespace Auftrag {

namespace {

// A tag by its exact key, trimmed; empty or missing gives none.
std::optional<std::string> feld(const std::map<std::string, std::string>& etiketten, const char* schluessel) {
  const auto it = etiketten.find(schluessel);
  if (it == etiketten.end()) return std::nullopt;
  std::string w = Zuschnitt::ohneWeiss(it->second);
  if (w.empty()) return std::nullopt;
  return w;
}

// The name of a converted copy of the item (its result to be at `ziel`)
// filed in the library already (einpflegenNach) at the place the pattern
// gives it; none without a library.
std::optional<std::string> umgestimmtInSammlung(const Posten& posten, const std::string& ziel,
                                                const Einstellungen& einstellungen) {
  if (!einstellungen.einpflegenNach) return std::nullopt;
  Posten kopie = posten;
  kopie.ergebnisPfad = ziel;
  const std::optional<std::string> dort =
      Einpflegen::zielweg(kopie, *einstellungen.einpflegenNach,
                          einstellungen.einpflegenMuster.value_or(Einpflegen::musterVorgabe), einstellungen.zielAnzeige());
  if (!dort || !Dateien::gibtEs(*dort) || !Metadaten::herkunft(*dort)) return std::nullopt;
  return Pfadteile::name(*dort);
}

}  // namespace

std::optional<std::string> ergebnisSchonDa(const Posten& posten, const std::string& ziel,
                                           const Einstellungen& einstellungen) {
  // Something already lies where the result would go.
  if (Dateien::gibtEs(ziel)) return lok("grund.zielVorhanden", Pfadteile::name(ziel));
  // A converted copy of it is already filed in the library.
  if (const std::optional<std::string> dort = umgestimmtInSammlung(posten, ziel, einstellungen))
    return lok("grund.inSammlung", *dort);
  return std::nullopt;
}

Posten entscheideMitQuelle(Posten posten, double quelleHz, const Einstellungen& einstellungen) {
  const std::string vorsatz = posten.quelleGesagt && posten.bemerkung ? *posten.bemerkung + " · " : std::string();
  for (double d : einstellungen.ausnehmen) {
    if (std::fabs(quelleHz - d) <= einstellungen.toleranzHz) {
      posten.absicht = Absicht::ausgenommen;
      posten.bemerkung = vorsatz + lok("grund.ausgenommen", d);
      return posten;
    }
  }
  if (std::fabs(quelleHz - einstellungen.zielA4) <= einstellungen.toleranzHz) {
    posten.absicht = Absicht::schonAmZiel;
    posten.bemerkung = vorsatz + lok("grund.amZiel", quelleHz, einstellungen.zielA4);
    return posten;
  }
  posten.absicht = Absicht::umrechnen;
  std::string note = vorsatz + Texte::formatiere("%.1f → %.1f Hz", quelleHz, einstellungen.zielA4);
  if (posten.quelleUnvollstaendig) note += lok("grund.abgeschnitten");
  posten.bemerkung = note;
  return posten;
}

namespace {

// An item to be converted whose result cannot be written where it goes (a
// read-only folder or disk, no permission) fails now, before any work on it,
// with the reason the conversion would otherwise give at its end.
Posten mitPlatz(Posten p, const std::string& ziel) {
  if (p.absicht != Absicht::umrechnen) return p;
  const std::string ordner = Pfadteile::ohneName(ziel);
  if (::faccessat(AT_FDCWD, ordner.empty() ? "." : ordner.c_str(), W_OK | X_OK, AT_EACCESS) == 0) return p;
  if (errno != EACCES && errno != EROFS && errno != EPERM) return p;  // the conversion will tell
  p.absicht = Absicht::fehler;
  p.bemerkung = Tondatei::Fehler::nichtSchreibbar(Pfadteile::name(ziel), Pfadteile::name(ordner)).what();
  return p;
}

Posten entscheideRoh(const Eintrag& eintrag, const Einstellungen& einstellungen, const Messer* messer) {
  // The item, undecided until a check decides it.
  const std::string endung = eintrag.endung();
  Posten p{.pfad = eintrag.pfad, .name = eintrag.name, .format = Utf8::gross(endung)};
  auto mitGrund = [&p](Absicht a, std::string note) {
    p.absicht = a;
    p.bemerkung = std::move(note);
    return p;
  };

  // An extension no audio format has: nothing more to look at.
  const std::optional<Tondatei::Format> format = Tondatei::formatVon(endung);
  if (!format) return mitGrund(Absicht::formatUnbekannt, lok("grund.korb1"));

  // The file is opened once, and every check below reads it through that.
  // Only a regular file is opened as audio; anything else named like one
  // is left alone with its reason, at once. (A file that cannot be opened
  // for another reason goes on to the checks that name that reason.)
  Tondatei::Quelldatei quelle(p.pfad);
  if (quelle.keineDatei()) return mitGrund(Absicht::formatUnbekannt, lok("grund.keineDatei"));

  // The tags that name the album, the track and the artists (FLAC), and
  // those album identity goes by (every format).
  const Metadaten::Lesung& lesung = quelle.etiketten();
  const std::map<std::string, std::string>& etiketten = lesung.etiketten();
  p.albumetiketten = albumetikettenAus(lesung.alle());
  p.album = feld(etiketten, "ALBUM");
  p.albumkuenstler = feld(etiketten, "ALBUMARTIST");
  if (!p.albumkuenstler) p.albumkuenstler = feld(etiketten, "ARTIST");
  p.titel = feld(etiketten, "TITLE");
  p.stueckNr = feld(etiketten, "TRACKNUMBER");
  p.cdNr = feld(etiketten, "DISCNUMBER");
  p.kuenstler = feld(etiketten, "ARTIST");
  p.format = Tondatei::anzeigename(*format);

  // Refused by the audio engine: a foreign codec, too many channels.
  if (const std::optional<Tondatei::Ablehnung> nein = quelle.pruefe()) {
    p.format = nein->kern;
    if (nein->fall == Tondatei::Ablehnung::Fall::zuVieleKanaele) {
      return mitGrund(Absicht::formatUnbekannt, lok("grund.zuVieleKanaele", static_cast<long long>(nein->anzahl),
                                                    static_cast<long long>(Tondatei::hoechsteKanalzahl)));
    }
    return mitGrund(Absicht::formatUnbekannt, lok("grund.formatNichtLesbar", nein->kern));
  }

  // What the source is: lossy or not, its codec, its channels.
  p.quelleVerlustbehaftet = quelle.istVerlustbehaftet();
  if (const std::optional<std::string> kern = quelle.echterKern()) p.format = *kern;
  try {
    p.kanalzahl = quelle.kopf().kanalzahl;
  } catch (...) {
    p.kanalzahl = 2;
  }

  // Converted by this program already (its provenance marker).
  if (const std::optional<std::string> marke = lesung.herkunft())
    return mitGrund(Absicht::bereitsUmgestimmt, *marke);

  // The result's name must fit the file systems.
  const std::string ziel = zielFuer(p, einstellungen);
  const std::string zielname = Pfadteile::name(ziel);
  if (nameZuLang(zielname))
    return mitGrund(Absicht::fehler,
                    lok("grund.nameZuLang", static_cast<int>(zielname.size()), static_cast<int>(hoechsteNamenslaenge)));

  // Something already lies where the result would go, or a converted copy
  // of it is filed in the library.
  if (std::optional<std::string> grund = ergebnisSchonDa(p, ziel, einstellungen))
    return mitGrund(Absicht::zielVorhanden, std::move(*grund));

  // A source whose end cannot be read is converted, and said to be cut off.
  if (!quelle.endeLesbar()) p.quelleUnvollstaendig = true;

  // The measurement, through the decoder the checks above read; a failure
  // of it is the item's error.
  Messung::Ergebnis m;
  try {
    m = messer ? (*messer)(p.pfad, 90) : Messung::miss(quelle, 90);
  } catch (const std::exception& e) {
    return mitGrund(Absicht::fehler, e.what());
  } catch (...) {
    return mitGrund(Absicht::fehler, quelle.warumNicht());
  }

  // The decision from the figures: no sound, a sure pitch, speech, a pitch
  // given by hand, or too unsure to convert.
  p.gemessenHz = m.a4Hz;
  p.sicherheit = m.sicherheit;
  if (m.anteilMitTon < 0.05) {
    p.absicht = Absicht::keinTon;
    return p;
  }
  if (m.sicherheit >= 0.35) return mitPlatz(entscheideMitQuelle(std::move(p), m.a4Hz, einstellungen), ziel);
  if (m.anteilMitTon > 0.5 && m.sicherheit < 0.08 && m.streuungCent >= 50)
    return mitGrund(Absicht::sprache, lok("grund.sprache"));
  if (einstellungen.quelleVonHandHz) {
    const double hand = *einstellungen.quelleVonHandHz;
    p.quelleGesagt = true;
    p.gerechnetAbHz = hand;
    p.bemerkung = lok("grund.gesagt", m.a4Hz, m.sicherheit * 100, hand);
    return mitPlatz(entscheideMitQuelle(std::move(p), hand, einstellungen), ziel);
  }
  return mitGrund(Absicht::unsicher, lok("grund.unsicher", m.a4Hz, m.sicherheit * 100));
}

}  // namespace

Posten entscheide(const Eintrag& eintrag, const Einstellungen& einstellungen, const Messer& messer) {
  const std::optional<Dateistand> stand = Dateistand::von(eintrag.pfad);
  Posten p = entscheideRoh(eintrag, einstellungen, messer ? &messer : nullptr);
  // The decision's note stays with the item when the run replaces the note.
  p.grundbemerkung = p.bemerkung;
  // A file that changed while it was measured counts as changed.
  p.quellstand = stand;
  return p;
}

void Zielvergabe::markiere(Posten& p) {
  if (p.absicht != Absicht::umrechnen) return;
  // Names as the file system tells them apart.
  const std::string ziel = zielFuer(p, einstellungen_);
  const auto [it, neu] = erste_.emplace(Pfad::namensform(ziel), p.name);
  if (neu) return;
  p.absicht = Absicht::zielVorhanden;
  p.bemerkung = lok("grund.zielDoppelt", Pfadteile::name(ziel), it->second);
  p.grundbemerkung = p.bemerkung;
}

std::vector<Posten> markiereDoppelteZiele(std::vector<Posten> posten, const Einstellungen& einstellungen) {
  Zielvergabe vergabe(einstellungen);
  for (Posten& p : posten) vergabe.markiere(p);
  return posten;
}

}  // namespace Auftrag
