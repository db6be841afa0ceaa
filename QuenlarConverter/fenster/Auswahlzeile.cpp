/*
 * Shows the selection's title, its file count and a summary of the decisions, and keeps the counts
 * behind them. Items are sorted into counters by platz(); setzePosten() counts a list from
 * scratch, haengeAn() adds to the existing counts. Both end in zeige(), which turns the counts
 * into text through uebersicht(). Nothing is kept of the items themselves, so a change to an item
 * already counted shows only after setzePosten() is called again.
 */
#include "QuenlarConverter/fenster/Auswahlzeile.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "QuenlarConverter/fenster/Ablagefeld.h"
#include "QuenlarConverter/fenster/bausteine/Schaltflaeche.h"
#include "QuenlarConverter/fenster/bausteine/Textzeile.h"
#include "QuenlarConverter/gemeinsam/Programmtexte.h"
#include "TovraneCore/Stil/Schriften.h"

using Auftrag::Absicht;

namespace {

QString text(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

Auswahlzeile::Auswahlzeile(std::function<void()> waehlen, QWidget* eltern) : QWidget(eltern) {
  // The row takes the full width but no more height than its content needs.
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  auto* spalte = new QVBoxLayout(this);
  // 18 and 8 from the button's face (its focus ring lies in the margin).
  spalte->setContentsMargins(18, 8 - Schaltflaeche::ringRaum, 18 - Schaltflaeche::ringRaum, 8);
  spalte->setSpacing(3);
  auto* reihe = new QHBoxLayout;
  reihe->setSpacing(8);
  reihe->addWidget(new Symbolansicht(QStringLiteral("folder"), 13, static_cast<int>(Schriften::Gewicht::normal), this));
  titel_ = new Textzeile({}, Schriften::system(12, Schriften::Gewicht::mittel), Textzeile::Farbe::primaer, this);
  titel_->setzeKuerzen(Textzeile::Kuerzen::mitte);
  anzahl_ = new Textzeile({}, Schriften::system(11), Textzeile::Farbe::sekundaer, this);
  reihe->addWidget(titel_);
  reihe->addWidget(anzahl_);
  reihe->addStretch(1);
  knopf_ = new Schaltflaeche(text(QuenlarConverter::lok("knopf.andereWaehlen")), Schaltflaeche::Art::schlicht,
                             Schaltflaeche::Groesse::klein, std::move(waehlen), this);
  reihe->addWidget(knopf_);
  spalte->addLayout(reihe);
  zusammenfassung_ = new Textzeile({}, Schriften::system(11), Textzeile::Farbe::sekundaer, this);
  zusammenfassung_->setzeUmbruch(true);
  spalte->addWidget(zusammenfassung_);
  // Gives the fresh row its standard title and a count of 0, and hides the empty summary.
  zeige();
}

namespace {

// The counter an item counts in: its decision's, or the converted ones'.
size_t platz(const Auftrag::Posten& p) {
  // A converted item leaves the umrechnen counter and goes to the extra one, so each item counts
  // once. The other decisions use their enum value as the index, which must therefore stay below
  // umgestimmt (10).
  return p.absicht == Absicht::umrechnen && p.ergebnisPfad ? Auswahlzeile::umgestimmt : static_cast<size_t>(p.absicht);
}

}  // namespace

Auswahlzeile::Zaehler Auswahlzeile::zaehle(const Postenliste& posten) {
  Zaehler z{};
  for (const auto& p : posten) ++z[platz(p)];
  return z;
}

std::optional<QString> Auswahlzeile::uebersicht(const Zaehler& z) {
  using QuenlarConverter::lok;
  const auto bei = [](Absicht a) { return static_cast<size_t>(a); };
  // The order of this table is the order in the summary. A decision missing here still counts
  // towards the total number of files.
  const std::pair<size_t, std::string> teile[] = {
      {umgestimmt, lok("liste.zahl.fertig")},
      {bei(Absicht::umrechnen), lok("liste.zahl.umrechnen")},
      {bei(Absicht::schonAmZiel), lok("liste.zahl.amZiel")},
      {bei(Absicht::bereitsUmgestimmt), lok("liste.zahl.umgestimmt")},
      {bei(Absicht::unsicher), lok("liste.zahl.unsicher")},
      {bei(Absicht::sprache), lok("liste.zahl.sprache")},
      {bei(Absicht::ausgenommen), lok("liste.zahl.ausgenommen")},
      {bei(Absicht::zielVorhanden), lok("liste.zahl.zielDa")},
      {bei(Absicht::fehler), lok("liste.zahl.fehler")},
  };

  QStringList aus;
  for (const auto& [a, wort] : teile) {
    const int n = z[a];
    // Zero counts are skipped: 3 converted items and 1 error give two parts, "3 ..." and "1 ...",
    // joined by a dot.
    if (n >= 1) aus << QString::number(n) + QLatin1Char(' ') + text(wort);
  }
  if (aus.isEmpty()) return std::nullopt;
  return aus.join(QStringLiteral(" · "));
}

void Auswahlzeile::setzeTitel(const QString& titel) {
  titel_->setzeText(titel.isEmpty() ? text(QuenlarConverter::lok("auswahl.titel")) : titel);
  // Takes the title as given, so the standard title gets no tooltip, while a long title shortened
  // in the middle can be read in full.
  titel_->setToolTip(titel);
}

void Auswahlzeile::setzePosten(const Postenliste& posten) {
  zaehler_ = zaehle(posten);
  gesamt_ = static_cast<int>(posten.size());
  zeige();
}

void Auswahlzeile::haengeAn(const Postenliste& neue) {
  // The work depends on the number of new items, not on the length of the list. Passing an item
  // twice would count it twice.
  for (const auto& p : neue) ++zaehler_[platz(p)];
  gesamt_ += static_cast<int>(neue.size());
  zeige();
}

void Auswahlzeile::zeige() {
  // Fills in only a missing title, so that later count updates do not overwrite the one that was
  // set.
  if (titel_->text().isEmpty()) titel_->setzeText(text(QuenlarConverter::lok("auswahl.titel")));
  // The singular is for exactly 1; 0 takes the plural.
  anzahl_->setzeText(QStringLiteral("· ") + QString::number(gesamt_) + QLatin1Char(' ') +
                     text(QuenlarConverter::lok(gesamt_ == 1 ? "kurz.datei" : "kurz.dateien")));
  const auto u = gesamt_ > 0 ? uebersicht(zaehler_) : std::nullopt;
  zusammenfassung_->setzeText(u.value_or(QString()));
  // Hidden when there is nothing to say, so the layout reserves no empty line for it.
  zusammenfassung_->setVisible(u.has_value());
}
