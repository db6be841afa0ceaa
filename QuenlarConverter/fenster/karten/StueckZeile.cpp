/*
 * Measures and paints one row of the result list from an item, its state and the animated values
 * handed in. Text, colour, pictogram and bar follow from the state, and the row's height is
 * derived from the same pieces the painting uses. The list asks hoehe() for the height first, then
 * passes a rectangle to male(), which draws ground, glyph, state word, name and finally bar or
 * detail line. spalte() and male() must choose between bar and detail line in the same way, or
 * text would fall outside the measured height. Apart from fonts and a line height cached on first
 * use, nothing is kept between calls.
 */
#include "QuenlarConverter/fenster/karten/StueckZeile.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "ConverterKern/ablage/Einpflegen.h"
#include "ConverterKern/allgemein/Schrift.h"
#include "QuenlarConverter/fenster/bausteine/Balken.h"
#include "QuenlarConverter/fenster/bausteine/Symbolvorrat.h"
#include "QuenlarConverter/gemeinsam/Programmtexte.h"
#include "TovraneCore/Pfadteile.h"
#include "TovraneCore/Stil/Schriften.h"
#include "TovraneCore/Stil/Symbol.h"
#include "TovraneCore/Stil/Malen.h"

using Auftrag::Absicht;
using Art = StueckZustand::Art;

namespace {

constexpr double innenSeite = 14, innenOben = 9;
constexpr double abstandGlyph = 12, zeilenAbstand = 6, mindestLuecke = 8;

QString text(const std::string& s) { return QString::fromStdString(s); }
QString anzeige(const std::string& s) { return text(Schrift::fuerAnzeige(s)); }

bool leer(const std::optional<std::string>& s) { return !s || s->empty(); }

// The first non-empty piece of a value split at "/"; none when it has none.
std::optional<std::string> erstesStueck(const std::optional<std::string>& wert) {
  if (!wert) return std::nullopt;
  // "3/12" gives "3". For "/12" the first piece is empty, so the search moves on to index 1 and
  // gives "12". "/" and "" give none.
  size_t ab = 0;
  while (ab <= wert->size()) {
    // Clamping npos to the length makes the last piece end at the end of the text; without it a
    // trailing "/" would return an empty piece instead of none.
    const size_t bis = std::min(wert->find('/', ab), wert->size());
    if (bis > ab) return wert->substr(ab, bis - ab);
    ab = bis + 1;
  }
  return std::nullopt;
}

// Rounded up to whole units so that stacked lines do not cut into each other.
double hoeheVon(const QFont& f) { return std::ceil(QFontMetricsF(f).height()); }

double namenszeile() {
  // Measured with the name font of an item not yet done and used for all states, so the name line
  // keeps its height when the item finishes and the font changes. The first call needs a running
  // GUI application, as font metrics do.
  static const double h = std::max(hoeheVon(StueckZeile::namensschrift(false)), hoeheVon(StueckZeile::wortschrift()));
  return h;
}

// 0 means the state has no bar, which leaves the place under the name to the detail line.
double balkenhoehe(const StueckZustand& z) {
  if (z.art == Art::laeuft) return 6;
  if (z.art == Art::fertig) return 4;
  return 0;
}

// Height of the column of name, bar or detail line.
double spalte(const StueckZustand& z, bool mitDetail) {
  double h = namenszeile();
  // A bar takes precedence over the detail line, so hovering over a running or done row does not
  // change its height.
  if (const double b = balkenhoehe(z); b > 0) {
    h += zeilenAbstand + b;
  } else if (mitDetail) {
    h += zeilenAbstand + hoeheVon(StueckZeile::detailschrift());
  }
  return h;
}

const char* bleibtSymbol(Absicht a) {
  switch (a) {
    case Absicht::schonAmZiel:
    case Absicht::bereitsUmgestimmt: return "checkmark";
    case Absicht::sprache: return "text.bubble";
    case Absicht::unsicher: return "questionmark";
    case Absicht::keinTon: return "speaker.slash";
    case Absicht::formatUnbekannt: return "exclamationmark";
    case Absicht::zielVorhanden: return "doc.on.doc";
    default: return "minus";
  }
}

QColor signal(Absicht a, const Farbsatz& f) {
  // Reasons without a signal colour of their own come back as an invalid colour and take the
  // secondary text colour here.
  const QColor c = Bleibt::signalfarbe(a, f);
  return c.isValid() ? c : f.leise;
}

}  // namespace

namespace Zustandszeichen {

const char* symbol(const StueckZustand& z) {
  switch (z.art) {
    case Art::laeuft: return "waveform";
    case Art::bleibt: return bleibtSymbol(z.grund);
    case Art::wartet: return "";
    case Art::fertig: return "checkmark";
    case Art::fehler: return "xmark";
  }
  return "";
}

void male(QPainter& p, const QRectF& r, const StueckZustand& z, double skala, double puls, const Farbsatz& f) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const QPointF m = r.center();
  // Moves the centre to the origin, scales, and moves it back, so the glyph grows about its middle
  // instead of drifting away from the row's corner.
  p.translate(m);
  p.scale(skala, skala);
  p.translate(-m);
  // Only the centre of `r` counts; the circle has its fixed size whatever the size of `r`.
  const QRectF kreis(m.x() - seite / 2, m.y() - seite / 2, seite, seite);
  p.setPen(Qt::NoPen);
  auto zeichen = [&](const char* name, double groesse, Schriften::Gewicht g, const QColor& farbe) {
    const double s = Symbol::seite(groesse);
    Symbolvorrat::male(p, QRectF(m.x() - s / 2, m.y() - s / 2, s, s), name, farbe, g);
  };
  switch (z.art) {
    case Art::laeuft:
      p.setBrush(mitDeckkraft(f.gold, 0.18));
      p.drawEllipse(kreis);
      // Set after the circle is drawn, so the pictogram pulses while the circle stays steady.
      // Multiplying keeps an opacity the caller has already set.
      p.setOpacity(p.opacity() * std::clamp(puls, 0.0, 1.0));
      zeichen("waveform", 9, Schriften::Gewicht::fett, f.gold);
      break;
    case Art::bleibt: {
      const QColor c = signal(z.grund, f);
      p.setBrush(mitDeckkraft(c, 0.16));
      p.drawEllipse(kreis);
      zeichen(bleibtSymbol(z.grund), 8.5, Schriften::Gewicht::fett, c);
      break;
    }
    case Art::wartet:
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(mitDeckkraft(f.text, 0.18), 1.5));
      // Drawn inwards by half the 1.5 pen width, so the ring's outer edge matches the filled
      // circles of the other states.
      p.drawEllipse(kreis.adjusted(0.75, 0.75, -0.75, -0.75));
      break;
    case Art::fertig: {
      QLinearGradient g(kreis.topLeft(), kreis.topRight());
      g.setColorAt(0, mitDeckkraft(f.gruen, 0.8));
      g.setColorAt(1, f.gruen);
      p.setBrush(g);
      p.drawEllipse(kreis);
      zeichen("checkmark", 9, Schriften::Gewicht::schwer, Qt::white);
      break;
    }
    case Art::fehler:
      p.setBrush(mitDeckkraft(f.rot, 0.9));
      p.drawEllipse(kreis);
      zeichen("xmark", 8, Schriften::Gewicht::schwer, Qt::white);
      break;
  }
  p.restore();
}

}  // namespace Zustandszeichen

namespace StueckZeile {

// The fonts are built once and live until the program ends, so the returned references stay valid.
const QFont& namensschrift(bool fertig) {
  static const QFont normal = Schriften::system(13, Schriften::Gewicht::normal);
  static const QFont mittel = Schriften::system(13, Schriften::Gewicht::mittel);
  return fertig ? normal : mittel;
}

const QFont& wortschrift() {
  static const QFont f = Schriften::system(11.5, Schriften::Gewicht::halbfett, Schriften::Art::gerundet);
  return f;
}

const QFont& detailschrift() {
  static const QFont f = Schriften::system(10.5, Schriften::Gewicht::normal, Schriften::Art::gerundet);
  return f;
}

QString anzeigename(const Auftrag::Posten& p, bool mitCd, bool mitKuenstler) {
  // Returns before any number or artist is added, even when those tags are present.
  if (leer(p.titel)) return anzeige(Pfadteile::stamm(p.name));
  const std::string& titel = *p.titel;
  if (mitKuenstler) {
    std::optional<std::string> n;
    // The place in the playlist wins over the track number, which belongs to the album the file
    // came from.
    if (p.listenplatz) {
      n = std::to_string(*p.listenplatz);
    } else {
      n = erstesStueck(p.stueckNr);
    }
    QString out;
    if (n) out += text(*n) + QStringLiteral("   ");
    if (!leer(p.kuenstler)) out += anzeige(*p.kuenstler) + QStringLiteral(" – ");
    return out + anzeige(titel);
  }
  if (leer(p.stueckNr)) return anzeige(titel);
  // The total is cut off: track "3/12" on disc "2/2" becomes "2·3" with mitCd, else "3". A track
  // tag without any non-empty piece, such as "/", is shown as it stands, whereas the playlist
  // layout leaves it out.
  std::string n = erstesStueck(p.stueckNr).value_or(*p.stueckNr);
  if (mitCd) {
    if (const auto c = erstesStueck(p.cdNr)) n = *c + "·" + n;
  }
  return text(n) + QStringLiteral("   ") + anzeige(titel);
}

QString detail(const Auftrag::Posten& p, const StueckZustand& z, double zielHz) {
  QStringList teile;
  if (p.gemessenHz) {
    // The arrow appears for an item meant for conversion in whatever state it is, and for a done
    // item whatever its decision; the rest show the measured pitch alone.
    if (p.absicht != Absicht::umrechnen && z.art != Art::fertig) {
      teile << QString::asprintf("%.1f Hz", *p.gemessenHz);
    } else {
      teile << QString::asprintf("%.1f → %.1f Hz", *p.gemessenHz, zielHz);
    }
  }
  // The confidence is a fraction: 0.93 is passed on as 93.
  if (p.sicherheit) teile << text(QuenlarConverter::lok("zeile.sicher", *p.sicherheit * 100));
  if (p.quelleUnvollstaendig) teile << text(QuenlarConverter::lok("schild.abgeschnitten"));
  return teile.join(QStringLiteral(" · "));
}

std::pair<QString, QColor> wort(const StueckZustand& z, const Farbsatz& f) {
  switch (z.art) {
    case Art::laeuft: {
      // Rounding NaN or infinity to an integer has no defined result, so such a progress counts as
      // 0. A progress of 0.427 reads as 43.
      const double w = std::isfinite(z.wert) ? z.wert : 0.0;
      return {text(QuenlarConverter::lok("stueck.laeuft", static_cast<int>(std::lround(w * 100)))), f.goldAufLauf};
    }
    case Art::bleibt: return {Bleibt::wort(z.grund), signal(z.grund, f)};
    case Art::wartet: return {text(QuenlarConverter::lok("stueck.wartet")), f.leise};
    case Art::fertig: return {text(QuenlarConverter::lok("stueck.fertig")), f.gruenAufKarte};
    case Art::fehler: return {text(QuenlarConverter::lok("stueck.fehler")), f.rotAufKarte};
  }
  return {};
}

QString tooltip(const Auftrag::Posten& p, const StueckZustand& z, double zielHz) {
  QStringList zeilen;
  // detail() is empty when nothing is known about the item; skipping empty parts avoids blank
  // lines.
  for (const QString& t : {anzeige(p.name), detail(p, z, zielHz), text(p.bemerkung.value_or(""))})
    if (!t.isEmpty()) zeilen << t;
  return zeilen.join(QLatin1Char('\n'));
}

double hoehe(const StueckZustand& z, bool mitDetail) {
  // The glyph sets the minimum. With a name line of 16, a waiting row is 18 + 20 = 38 high, a
  // running one 18 + (16 + 6 + 6) = 46, a done one 18 + (16 + 6 + 4) = 44.
  return 2 * innenOben + std::max(Zustandszeichen::seite, spalte(z, mitDetail));
}

QRectF glyphRahmen(const QRectF& r, const StueckZustand& z, bool mitDetail) {
  const QRectF innen = r.adjusted(innenSeite, innenOben, -innenSeite, -innenOben);
  // Centred in the rectangle as given, so the glyph follows the middle of a row whose height is
  // changing, unlike the text column in male().
  return QRectF(innen.left(), innen.center().y() - Zustandszeichen::seite / 2, Zustandszeichen::seite,
                Zustandszeichen::seite);
}

void male(QPainter& p, const QRectF& r, const Auftrag::Posten& posten, const StueckZustand& z, double zielHz,
          bool mitCd, bool mitKuenstler, const Zeilenbild& bild, const Farbsatz& f) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  // Ground: gold at 0.07 while running, else a faint tint under the pointer.
  if (z.art == Art::laeuft) {
    p.setPen(Qt::NoPen);
    p.setBrush(mitDeckkraft(f.gold, 0.07));
    p.drawRoundedRect(r, 9, 9);
  } else if (bild.schweben > 0) {
    p.setPen(Qt::NoPen);
    p.setBrush(mitDeckkraft(f.text, Farbsatz::schwebeton * bild.schweben));
    p.drawRoundedRect(r, 9, 9);
  }

  const QRectF innen = r.adjusted(innenSeite, innenOben, -innenSeite, -innenOben);
  Zustandszeichen::male(p, glyphRahmen(r, z, bild.mitDetail), z, bild.glyphSkala, bild.puls, f);

  // The text starts 14 + 20 + 12 = 46 from the row's left edge; a row 400 wide leaves 340 for it.
  const double x = innen.left() + Zustandszeichen::seite + abstandGlyph;
  const double breite = innen.right() - x;
  // The column sits where it sits in a row of its own height, also in a row
  // that is growing or shrinking into another state (the name stays put).
  const double h = spalte(z, bild.mitDetail);
  // Works out to half of what the column lacks to the glyph's height: 2 for a column of 16, 0 from
  // 20 upwards. It uses hoehe() and not the height of `r`, which may be in between two states.
  double y = innen.top() + (hoehe(z, bild.mitDetail) - 2 * innenOben - h) / 2;

  // Name and state word on one line.
  const auto [wortText, wortFarbe] = wort(z, f);
  const QFontMetricsF mw(wortschrift());
  // The word is measured first because it is shown in full; the name gets what is left, 340 - 60 -
  // 8 = 272 for a word 60 wide.
  const double wortBreite = std::ceil(mw.horizontalAdvance(wortText));
  const QRectF zeile(x, y, breite, namenszeile());
  p.setFont(wortschrift());
  p.setPen(wortFarbe);
  Malen::schreibe(p, QRectF(zeile.right() - wortBreite, zeile.top(), wortBreite, zeile.height()),
             Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, wortText);
  const QFont& nf = namensschrift(z.art == Art::fertig);
  // Not below 0 in a row too narrow for the word and the gap.
  const double namensbreite = std::max(0.0, breite - wortBreite - mindestLuecke);
  // Shortened in the middle, so the number in front and the end of the title stay readable.
  const QString name = QFontMetricsF(nf).elidedText(anzeigename(posten, mitCd, mitKuenstler), Qt::ElideMiddle,
                                                    namensbreite);
  p.setFont(nf);
  p.setPen(f.text);
  Malen::schreibe(p, QRectF(x, zeile.top(), namensbreite, zeile.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
             name);
  y += namenszeile() + zeilenAbstand;

  if (const double b = balkenhoehe(z); b > 0) {
    Balken::male(p, QRectF(x, y, breite, b), bild.balken, z.art == Art::fertig, f, bild.schimmer);
  } else if (bild.mitDetail) {
    const QString d = detail(posten, z, zielHz);
    // The line fades with the hover value: while that is 0 it takes up its space but cannot be
    // seen. The restore below ends the changed opacity.
    p.setOpacity(p.opacity() * std::clamp(bild.schweben, 0.0, 1.0));
    p.setFont(detailschrift());
    p.setPen(f.leise);
    Malen::schreibe(p, QRectF(x, y, breite, hoeheVon(detailschrift())), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               QFontMetricsF(detailschrift()).elidedText(d, Qt::ElideRight, breite));
  }
  p.restore();
}

}  // namespace StueckZeile
