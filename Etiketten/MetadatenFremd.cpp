#include "Etiketten/MetadatenFremd.h"

#include <sys/stat.h>

#include "Etiketten/Etikettenblock.h"
#include "Etiketten/FremdeEtiketten.h"
#include "Etiketten/ID3Schreiber.h"
#include "Etiketten/NachM4A.h"
#include "Etiketten/flac/FlacBild.h"
#include "Etiketten/flac/FlacKommentar.h"
#include "Etiketten/flac/FlacKopf.h"
#include "Etiketten/flac/FlacNeuschrift.h"
#include "Etiketten/flac/FlacText.h"
#include "Etiketten/flac/FlacTexte.h"

namespace MetadatenFremd {
namespace {

using Metadaten::Uebernahme;

Uebernahme nichts(const char* schluessel) { return Uebernahme{false, 0, Metadaten::text(schluessel)}; }

}  // namespace

bool istWavAiff(const std::string& nach) { return Etikettenblock::behaelterFuer(nach).has_value(); }

Uebernahme nachM4A(const std::string& von, const std::string& nach, const std::string& herkunft,
                   const std::optional<std::string>& daten) {
  return NachM4A::hefteAn(von, nach, herkunft, daten);
}

Uebernahme nachWavAiff(const std::string& von, const std::string& nach, const std::string& herkunft,
                       const std::optional<std::string>& daten) {
  FremdeEtiketten::Gelesen gelesen = FremdeEtiketten::lies(von);
  // The source's own text chunks are what its maker wrote there directly;
  // they take precedence over what the tag reader found.
  for (auto& [name, wert] : Etikettenblock::infoAus(von)) {
    gelesen.etiketten[name] = wert;
    gelesen.mehrfach.erase(name);
  }
  const ID3Schreiber::Gebaut tag =
      ID3Schreiber::baue(gelesen.etiketten, gelesen.bild, herkunft, daten, gelesen.mehrfach);
  try {
    if (!Etikettenblock::haengeAn(tag.bytes, nach)) return nichts("hinweis.nurFlac");
  } catch (const Etikettenblock::Fehler&) {
    return nichts("hinweis.behaelterVoll");
  }
  // A failed append (a full disk, say) leaves the result without its marker:
  // the std::system_error goes on, so that the item fails.
  std::vector<std::string> hinweise = FremdeEtiketten::hinweise(gelesen);
  // A cover too large for an ID3 frame was left out of the tag.
  if (gelesen.bild && !tag.mitBild) hinweise.push_back(Metadaten::text("hinweis.bildZuGross"));
  return Uebernahme{!gelesen.etiketten.empty(), tag.mitBild ? 1 : 0, Metadaten::hinweiseVerbunden(hinweise)};
}

Uebernahme ausFremdformat(const std::string& von, const std::string& nach, const std::string& herkunft,
                          const std::optional<std::string>& daten) {
  const FremdeEtiketten::Gelesen gelesen = FremdeEtiketten::lies(von);
  const std::optional<std::vector<Metadaten::Block>> kopf = Metadaten::liesKopf(nach);
  if (!kopf || kopf->empty()) return nichts("fehler.ohneStreaminfo");
  if (Metadaten::unvollstaendig(*kopf)) throw Metadaten::Fehler::nichtZuSchreiben(nach);
  const Metadaten::Block* streaminfo = Metadaten::ersterBlock(*kopf, Metadaten::Blocktyp::streaminfo);
  if (!streaminfo) return nichts("fehler.ohneStreaminfo");

  std::vector<std::string> hinweise = FremdeEtiketten::hinweise(gelesen);
  std::vector<Metadaten::Block> neu;
  // A comment body longer than a block can state is never written with a cut
  // length field: the foreign tags give way and the marker alone is kept.
  Metadaten::PassenderKommentar kommentar = Metadaten::kommentarDerPasst(
      Metadaten::mitKanalmaske(*kopf, Metadaten::kommentareAus(gelesen.etiketten, herkunft, daten, gelesen.mehrfach)),
      herkunft, daten);
  if (std::optional<std::string> h = Metadaten::kuerzungsHinweis(kommentar)) hinweise.push_back(std::move(*h));
  if (kommentar.inhalt) {
    Metadaten::Block b;
    b.typ = Metadaten::rawValue(Metadaten::Blocktyp::vorbisComment);
    b.inhalt = std::move(*kommentar.inhalt);
    neu.push_back(std::move(b));
  }
  int bilder = 0;
  if (gelesen.bild) {
    if (std::optional<Metadaten::Bytes> bild = Metadaten::bildBlockWennPasst(*gelesen.bild)) {
      Metadaten::Block b;
      b.typ = Metadaten::rawValue(Metadaten::Blocktyp::picture);
      b.inhalt = std::move(*bild);
      neu.push_back(std::move(b));
      bilder = 1;
    } else {
      hinweise.push_back(Metadaten::text("hinweis.bildZuGross"));
    }
  }
  Metadaten::mitSuchtabelle(*kopf, neu);
  Metadaten::schreibeNeu(nach, *streaminfo, neu, kopf->back().ende);
  return Uebernahme{!gelesen.etiketten.empty(), bilder, Metadaten::hinweiseVerbunden(hinweise)};
}

std::optional<std::string> herkunftsfeld(const std::string& von, std::string_view feld) {
  struct stat st {};
  if (::stat(von.c_str(), &st) != 0) return std::nullopt;
  return herkunftsfeld(FremdeEtiketten::lies(von).etiketten, feld);
}

std::optional<std::string> herkunftsfeld(const std::map<std::string, std::string>& etiketten, std::string_view feld) {
  for (const auto& [name, wert] : etiketten)
    if (Metadaten::grossGeschrieben(name) == feld) return wert;
  return std::nullopt;
}

std::optional<std::string> herkunft(const std::string& von) { return herkunftsfeld(von, Metadaten::herkunftsFeld); }

}  // namespace MetadatenFremd
