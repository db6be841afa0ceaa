#include "QuenlarConverter/modell/Berichtschreiber.h"

#include <QMetaObject>

#include <exception>
#include <utility>

#include "ConverterKern/ablage/Wurzeln.h"
#include "ConverterKern/bericht/Bericht.h"

Berichtschreiber::Berichtschreiber(QObject* eltern) : QObject(eltern) {}

Berichtschreiber::~Berichtschreiber() = default;  // the thread writes what was asked for, then ends

uint64_t Berichtschreiber::schreibe(Berichtauftrag auftrag) {
  const uint64_t nummer = ++naechste_;
  faden_.gib([this, nummer, auftrag = std::move(auftrag)] {
    std::optional<std::string> pfad = schreibeJetzt(auftrag);
    // Posted to this object: dropped with it.
    QMetaObject::invokeMethod(
        this, [this, nummer, pfad = std::move(pfad)] { emit geschrieben(nummer, pfad); }, Qt::QueuedConnection);
  });
  return nummer;
}

std::optional<std::string> Berichtschreiber::schreibeJetzt(const Berichtauftrag& a) {
  try {
    // The folders as a run takes them: the report saved now names them and
    // lies where the run's own report went.
    const Ablage::Wurzeln w = Ablage::pruefeWurzeln({.quellen = {a.ordner}, .sammlung = a.sammlung}).wurzeln;
    const std::string ordner = w.quellen.empty() ? a.ordner : w.quellen.front();
    return Bericht::schreibe(Bericht::text(a.posten, a.einstellungen, ordner, a.probelauf), ordner, a.probelauf,
                             w.sammlung);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}
