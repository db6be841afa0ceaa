#include "Etiketten/NachM4A.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <uuid/uuid.h>

#include <taglib/mp4coverart.h>
#include <taglib/mp4file.h>
#include <taglib/mp4item.h>
#include <taglib/mp4tag.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "Etiketten/flac/FlacKommentar.h"
#include "Etiketten/flac/FlacTexte.h"
#include "TovraneCore/Pfadteile.h"
#include "Etiketten/M4aKisten.h"
#include "TovraneCore/Dateien.h"
#include "TovraneCore/plattform/Deskriptor.h"
#include "TovraneCore/Zwischendatei.h"

namespace NachM4A {
namespace {

using Bytes = std::vector<uint8_t>;

std::string_view getrimmt(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A decimal integer with an optional sign; none for anything else. Values
// beyond the 16-bit range are clamped, which is all the callers need.
std::optional<int64_t> ganzzahl(std::string_view s) {
  s = getrimmt(s);
  bool negativ = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negativ = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  int64_t wert = 0;
  for (const char z : s) {
    if (z < '0' || z > '9') return std::nullopt;
    wert = std::min<int64_t>(wert * 10 + (z - '0'), 1'000'000);
  }
  return negativ ? -wert : wert;
}

std::string neuerName() {
  uuid_t u;
  uuid_generate_random(u);
  char text[37];
  uuid_unparse_upper(u, text);
  return std::string(".quenlar-") + text + ".m4a";
}

// Copies `von` to the new file `nach` (never replacing one) with the same
// permissions and syncs it. Returns 0 or the errno of the failure;
// `angelegt` tells whether `nach` was created here. The copy is locked from
// its creation (see TovraneCore/Zwischendatei.h); on success `sperre` holds
// that lock.
int kopiere(const std::string& von, const std::string& nach, bool& angelegt, Deskriptor& sperre) {
  angelegt = false;
  const int ein = Dateien::oeffneDatei(von);
  if (ein < 0) return errno;
  struct stat st {};
  if (::fstat(ein, &st) != 0) {
    const int e = errno;
    ::close(ein);
    return e;
  }
  const int aus = Zwischendatei::legeAn(nach, O_WRONLY, st.st_mode & 07777);
  if (aus < 0) {
    const int e = errno;
    ::close(ein);
    return e;
  }
  angelegt = true;
  int fehler = 0;
  std::vector<char> puffer(1 << 20);
  for (;;) {
    const ssize_t n = ::read(ein, puffer.data(), puffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      fehler = errno;
      break;
    }
    if (n == 0) break;
    ssize_t geschrieben = 0;
    while (geschrieben < n) {
      const ssize_t w = ::write(aus, puffer.data() + geschrieben, static_cast<size_t>(n - geschrieben));
      if (w < 0) {
        if (errno == EINTR) continue;
        fehler = errno;
        break;
      }
      geschrieben += w;
    }
    if (fehler) break;
  }
  if (!fehler && ::fsync(aus) != 0) fehler = errno;
  ::close(ein);
  if (fehler) {
    ::close(aus);
    return fehler;
  }
  sperre = Deskriptor(aus);
  return 0;
}

int synchronisiere(const std::string& pfad) {
  const int fd = Dateien::oeffneDatei(pfad);
  if (fd < 0) return errno;
  const int e = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  return e;
}

// Whether the folder of `pfad` has less room left than the file takes: the
// likely cause when a write failed without saying why.
bool platzFehlt(const std::string& pfad) {
  struct statvfs v {};
  struct stat st {};
  if (::statvfs(Pfadteile::ordner(pfad).c_str(), &v) != 0 || ::stat(pfad.c_str(), &st) != 0) return false;
  return static_cast<uint64_t>(v.f_bavail) * v.f_frsize < static_cast<uint64_t>(st.st_size);
}

TagLib::String taglibText(const std::string& s) { return TagLib::String(s, TagLib::String::UTF8); }

// The texts of a text item: one, or several (one data atom each).
TagLib::StringList taglibTexte(const Posten& p) {
  TagLib::StringList aus;
  if (const auto* text = std::get_if<std::string>(&p.wert)) aus.append(taglibText(*text));
  if (const auto* texte = std::get_if<std::vector<std::string>>(&p.wert))
    for (const std::string& t : *texte) aus.append(taglibText(t));
  return aus;
}

// Writes the items into the M4A file at `pfad`, in place of every item it
// had. 0 on success, else the errno of the failure (EIO when the library
// leaves none); `geoeffnet` tells whether the file read as MPEG-4 at all.
int schreibe(const std::string& pfad, const std::vector<Posten>& posten, bool& geoeffnet) {
  TagLib::MP4::File datei(pfad.c_str(), false);
  geoeffnet = datei.isOpen() && datei.isValid() && datei.tag();
  if (!geoeffnet) return EIO;
  TagLib::MP4::Tag* tag = datei.tag();
  std::vector<TagLib::String> alte;
  for (const auto& [schluessel, eintrag] : tag->itemMap()) alte.push_back(schluessel);
  for (const TagLib::String& s : alte) tag->removeItem(s);

  TagLib::MP4::CoverArtList bilder;
  for (const Posten& p : posten) {
    if (p.kennung == kennungCover) {
      const auto& d = std::get<Bytes>(p.wert);
      const auto format = static_cast<TagLib::MP4::CoverArt::Format>(p.datentyp.value_or(datentypJPEG));
      bilder.append(TagLib::MP4::CoverArt(format, TagLib::ByteVector(reinterpret_cast<const char*>(d.data()),
                                                                       static_cast<unsigned>(d.size()))));
    } else if (p.kennung == kennungTrack || p.kennung == kennungDisc) {
      const auto& d = std::get<Bytes>(p.wert);
      if (d.size() < 6) continue;
      tag->setItem(taglibText(p.kennung), TagLib::MP4::Item((d[2] << 8) | d[3], (d[4] << 8) | d[5]));
    } else if (p.kennung.rfind(freiformPraefix, 0) == 0) {
      const std::string name = p.kennung.substr(freiformPraefix.size());
      tag->setItem(taglibText("----:com.apple.iTunes:" + name), TagLib::MP4::Item(taglibTexte(p)));
    } else if (!std::holds_alternative<Bytes>(p.wert)) {
      tag->setItem(taglibText(p.kennung), TagLib::MP4::Item(taglibTexte(p)));
    }
  }
  if (!bilder.isEmpty()) tag->setItem("covr", TagLib::MP4::Item(bilder));
  errno = 0;
  if (!datei.save()) return errno != 0 ? errno : EIO;
  return 0;
}

// The library does not report a write that failed part-way (a full disk):
// the copy must have the marker and boxes that reach exactly to its end.
bool gelungen(const std::string& pfad, const std::string& herkunft) {
  if (!M4aKisten::lueckenlos(pfad)) return false;
  TagLib::MP4::File datei(pfad.c_str(), false);
  if (!datei.isValid() || !datei.tag()) return false;
  const TagLib::String name = taglibText("----:com.apple.iTunes:" + std::string(Metadaten::herkunftsFeld));
  if (!datei.tag()->contains(name)) return false;
  const TagLib::StringList werte = datei.tag()->item(name).toStringList();
  return !werte.isEmpty() && werte.front().to8Bit(true) == herkunft;
}

}  // namespace

const std::map<std::string, std::string> kennungen = {
    {"TITLE", "\xC2\xA9nam"},        {"ARTIST", "\xC2\xA9" "ART"},  {"ALBUM", "\xC2\xA9" "alb"},
    {"ALBUMARTIST", "aART"},         {"COMPOSER", "\xC2\xA9wrt"},   {"GENRE", "\xC2\xA9gen"},
    {"DATE", "\xC2\xA9" "day"},      {"COMMENT", "\xC2\xA9" "cmt"}, {"COPYRIGHT", "cprt"},
    {"ORGANIZATION", "\xC2\xA9pub"},
};

std::optional<std::array<uint8_t, 8>> zaehlwerkBytes(std::string_view text) {
  const size_t schraeg = text.find('/');
  const std::optional<int64_t> nummer = ganzzahl(text.substr(0, schraeg));
  if (!nummer || *nummer < 1 || *nummer > 65535) return std::nullopt;
  int64_t gesamt = 0;
  if (schraeg != std::string_view::npos) {
    const std::optional<int64_t> t = ganzzahl(text.substr(schraeg + 1));
    if (t && *t >= 1 && *t <= 65535) gesamt = *t;
  }
  return std::array<uint8_t, 8>{0,
                                0,
                                static_cast<uint8_t>(*nummer >> 8),
                                static_cast<uint8_t>(*nummer),
                                static_cast<uint8_t>(gesamt >> 8),
                                static_cast<uint8_t>(gesamt),
                                0,
                                0};
}

Posten freiform(const std::string& name, const std::string& wert) {
  return Posten{std::string(freiformPraefix) + name, wert, std::nullopt};
}

std::vector<std::string> nichtAbbildbar(const std::map<std::string, std::string>& etiketten) {
  std::vector<std::string> namen;
  for (const auto& [name, wert] : etiketten) {
    if (kennungen.count(name) || name == "TRACKNUMBER" || name == "DISCNUMBER" ||
        name == Metadaten::herkunftsFeld || name == Metadaten::herkunftsDatenFeld)
      continue;
    namen.push_back(name);
  }
  return Metadaten::namenGeordnet(std::move(namen));
}

Liste postenFuer(const std::map<std::string, std::string>& etiketten, const std::optional<FremdeEtiketten::Bild>& bild,
                 const std::string& herkunft, const std::optional<std::string>& daten,
                 const FremdeEtiketten::Mehrfach& mehrfach) {
  Liste aus;
  std::vector<std::string> namen;
  for (const auto& [name, wert] : etiketten) namen.push_back(name);
  for (const std::string& name : Metadaten::namenGeordnet(std::move(namen))) {
    const std::string& wert = etiketten.at(name);
    if (const auto k = kennungen.find(name); k != kennungen.end()) {
      std::vector<std::string> alle = FremdeEtiketten::werte(etiketten, mehrfach, name);
      if (alle.size() > 1) aus.posten.push_back({k->second, std::move(alle), std::nullopt});
      else aus.posten.push_back({k->second, wert, std::nullopt});  // also an empty text
    } else if (name == "TRACKNUMBER" || name == "DISCNUMBER") {
      if (const auto z = zaehlwerkBytes(wert))
        aus.posten.push_back({std::string(name == "TRACKNUMBER" ? kennungTrack : kennungDisc),
                              Bytes(z->begin(), z->end()), datentypRoh});
    }
  }
  if (bild) {
    // The cover's data type must match its bytes; M4A has types for GIF,
    // PNG, JPEG and BMP only, so a WebP cover stays out rather than be
    // labelled as something it is not.
    std::optional<int> typ;
    if (bild->mime == "image/gif") typ = datentypGIF;
    else if (bild->mime == "image/png") typ = datentypPNG;
    else if (bild->mime == "image/jpeg") typ = datentypJPEG;
    else if (bild->mime == "image/bmp") typ = datentypBMP;
    if (typ) {
      aus.posten.push_back({std::string(kennungCover), bild->daten, typ});
      aus.mitBild = true;
    } else {
      aus.bildVerworfen = bild->mime;
    }
  }
  aus.posten.push_back({std::string(kennungWerkzeug), herkunft, std::nullopt});
  aus.posten.push_back(freiform(std::string(Metadaten::herkunftsFeld), herkunft));
  if (daten && !daten->empty()) aus.posten.push_back(freiform(std::string(Metadaten::herkunftsDatenFeld), *daten));
  return aus;
}

Metadaten::Uebernahme hefteAn(const std::string& quelle, const std::string& ziel, const std::string& herkunft,
                              const std::optional<std::string>& daten) {
  const FremdeEtiketten::Gelesen gelesen = FremdeEtiketten::lies(quelle);
  const Liste liste = postenFuer(gelesen.etiketten, gelesen.bild, herkunft, daten, gelesen.mehrfach);
  const std::string zwischen = Pfadteile::ordner(ziel) + "/" + neuerName();

  // Every failure to write leaves the result without its marker, so that a
  // later run would take it for unconverted: it is thrown, never a note.
  bool kopiert = false;
  Deskriptor sperre;  // the copy's lock, until it has taken the target's place
  const auto gescheitert = [&](int fehler) {
    if (kopiert) ::unlink(zwischen.c_str());
    throw std::system_error(fehler, std::generic_category(), ziel);
  };
  if (const int e = kopiere(ziel, zwischen, kopiert, sperre); e != 0) gescheitert(e);
  bool geoeffnet = false;
  if (const int e = schreibe(zwischen, liste.posten, geoeffnet); e != 0) {
    if (!geoeffnet) {
      ::unlink(zwischen.c_str());
      throw Metadaten::Fehler::nichtZuSchreiben(ziel);
    }
    gescheitert(e);
  }
  if (const int s = synchronisiere(zwischen); s != 0) gescheitert(s);
  if (!gelungen(zwischen, herkunft)) gescheitert(platzFehlt(ziel) ? ENOSPC : EIO);
  if (::rename(zwischen.c_str(), ziel.c_str()) != 0) gescheitert(errno);
  Zwischendatei::uebergib(ziel, sperre.get());  // to the holder of the target's name
  sperre.schliesse();

  Metadaten::Uebernahme aus;
  const std::vector<std::string> verworfen = nichtAbbildbar(gelesen.etiketten);
  aus.tagsUebernommen = !gelesen.etiketten.empty() && verworfen.empty();
  aus.bilder = liste.mitBild ? 1 : 0;
  std::vector<std::string> hinweise = FremdeEtiketten::hinweise(gelesen);
  if (!verworfen.empty())
    hinweise.push_back(Metadaten::text("hinweis.m4aFelderVerworfen", Metadaten::namenVerbunden(verworfen)));
  if (liste.bildVerworfen) hinweise.push_back(Metadaten::text("hinweis.m4aBildformat", *liste.bildVerworfen));
  aus.hinweis = Metadaten::hinweiseVerbunden(hinweise);
  return aus;
}

}  // namespace NachM4A
