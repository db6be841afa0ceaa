/*
 * Derives an item's display state from its decision and the run's sets, and turns the reason for
 * leaving an item alone into a word and a colour. The state is computed afresh from the arguments
 * at each call, and comparing two states tells whether a row would look different.
 */
#include "QuenlarConverter/fenster/karten/StueckZustand.h"

#include "QuenlarConverter/gemeinsam/Programmtexte.h"

using Auftrag::Absicht;

StueckZustand StueckZustand::von(const Auftrag::Posten& posten, const Kennungen& inArbeit, const Kennungen& fertig,
                                 const Teilfortschritte& teil) {
  // The order settles overlaps: a failed item stays failed even with a result, and an id in both
  // sets counts as done.
  if (posten.absicht == Absicht::fehler) return StueckZustand::fehler();
  if (posten.ergebnisPfad || fertig.count(posten.id())) return StueckZustand::fertig();
  if (inArbeit.count(posten.id())) {
    const auto t = teil.find(posten.id());
    // An item in work without a reported progress starts at 0.
    return StueckZustand::laeuft(t == teil.end() ? 0.0 : t->second);
  }
  if (posten.absicht == Absicht::umrechnen) return StueckZustand::wartet();
  return StueckZustand::bleibt(posten.absicht);
}

bool StueckZustand::operator==(const StueckZustand& b) const {
  if (art != b.art) return false;
  if (art == Art::laeuft) return wert == b.wert;
  if (art == Art::bleibt) return grund == b.grund;
  // The other states carry no value of their own, so wert and grund are ignored for them.
  return true;
}

namespace Bleibt {

QString wort(Absicht grund) {
  using QuenlarConverter::lok;
  auto t = [](const std::string& s) { return QString::fromStdString(s); };
  switch (grund) {
    case Absicht::umrechnen: return t(lok("stueck.wartet"));
    case Absicht::schonAmZiel: return t(lok("stueck.amZiel"));
    case Absicht::ausgenommen: return t(lok("stueck.ausgelassen"));
    case Absicht::sprache: return t(lok("stueck.sprache"));
    case Absicht::unsicher: return t(lok("stueck.unsicher"));
    case Absicht::keinTon: return t(lok("stueck.keinTon"));
    case Absicht::bereitsUmgestimmt: return t(lok("stueck.umgestimmt"));
    case Absicht::formatUnbekannt: return t(lok("stueck.format"));
    case Absicht::zielVorhanden: return t(lok("stueck.zielDa"));
    case Absicht::fehler: return t(lok("stueck.fehler"));
  }
  // Reached by a value outside the enumeration; the switch has no default, so compilers can warn
  // about a reason added later.
  return t(lok("stueck.wartet"));
}

QColor signalfarbe(Absicht grund, const Farbsatz& f) {
  switch (grund) {
    case Absicht::schonAmZiel:
    case Absicht::bereitsUmgestimmt:
      return f.gruenAufKarte;
    case Absicht::unsicher:
    case Absicht::zielVorhanden:
      return f.orangeAufKarte;
    case Absicht::fehler:
      return f.rotAufKarte;
    default:
      // Callers must test isValid() and choose their own colour.
      return {};
  }
}

}  // namespace Bleibt
