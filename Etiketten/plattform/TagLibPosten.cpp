// The metadata items of MP3, M4A, WAV and AIFF files, read with TagLib (ID3
// and APEv2 tags, M4A items) and our own chunk walk (RIFF INFO, AIFF text
// chunks).
#include <taglib/aifffile.h>
#include <taglib/apeitem.h>
#include <taglib/apetag.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/commentsframe.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/xiphcomment.h>
#include <taglib/id3v1genres.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tbytevectorstream.h>
#include <taglib/tdebuglistener.h>
#include <taglib/textidentificationframe.h>
#include <taglib/tfilestream.h>
#include <taglib/tpropertymap.h>
#include <taglib/wavfile.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>

#include "Etiketten/Bytefolge.h"
#include "Etiketten/Etikettenblock.h"
#include "Etiketten/Grundlagen.h"
#include "Etiketten/M4aKisten.h"
#include "Etiketten/plattform/Metadatenposten.h"
#include "TovraneCore/Dateien.h"
#include "TovraneCore/plattform/Deskriptor.h"

namespace FremdPlattform {
namespace {

using Posten = Metadatenposten;

// TagLib reports damaged input on stderr in some builds; our readers stay quiet.
class StilleMeldungen : public TagLib::DebugListener {
 public:
  void printMessage(const TagLib::String&) override {}
};

void ruhigStellen() {
  static std::once_flag einmal;
  static StilleMeldungen still;
  std::call_once(einmal, [] { TagLib::setDebugListener(&still); });
}

std::string utf8(const TagLib::String& s) { return s.to8Bit(true); }

std::string verbunden(const TagLib::StringList& liste) {
  std::string aus;
  for (const TagLib::String& s : liste) {
    if (!aus.empty()) aus += "; ";
    aus += utf8(s);
  }
  return aus;
}

// The value of an item from the library's list of values: joined as one
// text, and each value of its own when there are several (two artists, two
// genres, several MusicBrainz ids), so that a writer can keep them apart.
void setzeWerte(Metadatenposten& p, const TagLib::StringList& liste) {
  p.stringValue = verbunden(liste);
  std::vector<std::string> werte;
  for (const TagLib::String& s : liste)
    if (std::string u = utf8(s); !u.empty()) werte.push_back(std::move(u));
  if (werte.size() > 1) p.werte = std::move(werte);
}

// The names TagLib's property map gives user text frames ("MusicBrainz Album
// Id" -> MUSICBRAINZ_ALBUMID); freeform M4A items use the same descriptions.
struct Eigenschaftsnamen : TagLib::ID3v2::Frame {
  using TagLib::ID3v2::Frame::txxxToKey;
};

std::map<std::string, std::string> eigenschaftAus(const TagLib::String& beschreibung) {
  return {{std::string(eigenschaftAttribut), utf8(Eigenschaftsnamen::txxxToKey(beschreibung))}};
}

// What the source's encoder wrote about its own encoding (the result is
// encoded anew), and a player's bookkeeping of the old audio in comments
// ("iTunNORM", "iTunSMPB", ...; "COMMENT:ITUNNORM" in the property map).
bool ueberDieKodierung(const std::string& name) {
  if (name == "ENCODING" || name == "ENCODEDBY") return true;
  const std::string rest = name.rfind("COMMENT:", 0) == 0 ? name.substr(8) : name;
  return rest.rfind("ITUN", 0) == 0 && rest.rfind("ITUNES", 0) != 0;
}

// Every field of the tag's property map, after the items read one by one:
// the names other taggers use for the frames and atoms the fixed tables do
// not know (sort names, ISRC, lyrics, MusicBrainz ids, ...). The tables'
// items come first and win.
void eigenschaftsPosten(const TagLib::PropertyMap& karte, std::vector<Posten>& aus) {
  for (const auto& [name, werte] : karte) {
    const std::string n = utf8(name);
    if (werte.isEmpty() || ueberDieKodierung(n)) continue;
    Posten p;
    p.identifier = "eigenschaft/" + prozentKodiert(n);
    p.key = n;
    setzeWerte(p, werte);
    aus.push_back(std::move(p));
  }
}

std::vector<uint8_t> bytes(const TagLib::ByteVector& v) {
  return std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(v.data()),
                              reinterpret_cast<const uint8_t*>(v.data()) + v.size());
}

// Common keys of ID3v2 frames; TIT2/TPE1/TALB have no other way to a name.
const std::map<std::string, std::string>& id3Common() {
  static const std::map<std::string, std::string> t = {
      {"TIT2", "title"},   {"TPE1", "artist"},    {"TALB", "albumName"},  {"TCOM", "creator"},
      {"TCON", "type"},    {"TPUB", "publisher"}, {"TCOP", "copyrights"}, {"APIC", "artwork"},
  };
  return t;
}

// Genre fields may hold ID3v1 numbers ("17") or the two special codes.
TagLib::StringList genreNamen(const TagLib::StringList& felder) {
  TagLib::StringList namen;
  for (const TagLib::String& f : felder) {
    TagLib::String n = f;
    if (f == "RX") {
      n = "Remix";
    } else if (f == "CR") {
      n = "Cover";
    } else if (!f.isEmpty() && f.size() <= 3) {
      bool ziffern = true;
      for (wchar_t c : f) ziffern = ziffern && c >= L'0' && c <= L'9';
      if (ziffern) {
        const TagLib::String name = TagLib::ID3v1::genre(f.toInt());
        if (!name.isEmpty()) n = name;
      }
    }
    if (namen.isEmpty() || namen.back() != n) namen.append(n);
  }
  return namen;
}

// The picture type byte of a file may hold any value: it is taken as a
// number, never as a value of the library's enumeration.
std::string bildartText(int art) {
  using A = TagLib::ID3v2::AttachedPictureFrame;
  switch (art) {
    case A::FrontCover: return "Front Cover";
    case A::BackCover: return "Back Cover";
    case A::FileIcon: return "File Icon";
    case A::OtherFileIcon: return "Other File Icon";
    case A::LeafletPage: return "Leaflet Page";
    case A::Media: return "Media";
    case A::LeadArtist: return "Lead Artist";
    case A::Artist: return "Artist";
    case A::Conductor: return "Conductor";
    case A::Band: return "Band";
    case A::Composer: return "Composer";
    case A::Lyricist: return "Lyricist";
    case A::RecordingLocation: return "Recording Location";
    case A::DuringRecording: return "During Recording";
    case A::DuringPerformance: return "During Performance";
    case A::MovieScreenCapture: return "Movie Screen Capture";
    case A::ColouredFish: return "Coloured Fish";
    case A::Illustration: return "Illustration";
    case A::BandLogo: return "Band Logo";
    case A::PublisherLogo: return "Publisher Logo";
    default: return "Other";
  }
}

void id3v2Posten(const TagLib::ID3v2::Tag* tag, std::vector<Posten>& aus) {
  if (!tag) return;
  for (const TagLib::ID3v2::Frame* rahmen : tag->frameList()) {
    if (!rahmen) continue;
    const std::string id(rahmen->frameID().data(), rahmen->frameID().size());
    Posten p;
    p.identifier = "id3/" + prozentKodiert(id);
    p.key = id;
    if (auto c = id3Common().find(id); c != id3Common().end()) p.commonKey = c->second;
    if (auto* bild = dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame*>(rahmen)) {
      p.dataValue = bytes(bild->picture());
      p.extraAttributes = std::map<std::string, std::string>{
          {std::string(bildartAttribut), bildartText(static_cast<int>(bild->type()))},
          {"MIME", utf8(bild->mimeType())},
      };
    } else if (auto* txxx = dynamic_cast<const TagLib::ID3v2::UserTextIdentificationFrame*>(rahmen)) {
      TagLib::StringList werte = txxx->fieldList();
      if (!werte.isEmpty()) werte.erase(werte.begin());  // the first field is the description
      setzeWerte(p, werte);
      p.extraAttributes = eigenschaftAus(txxx->description());
      p.extraAttributes->emplace(std::string(infoAttribut), utf8(txxx->description()));
    } else if (auto* text = dynamic_cast<const TagLib::ID3v2::TextIdentificationFrame*>(rahmen)) {
      setzeWerte(p, id == "TCON" ? genreNamen(text->fieldList()) : text->fieldList());
    } else if (auto* komm = dynamic_cast<const TagLib::ID3v2::CommentsFrame*>(rahmen)) {
      // Player bookkeeping ("iTunNORM", "iTunSMPB", ...) is no comment of the user's.
      if (komm->description().startsWith("iTun")) continue;
      p.stringValue = utf8(komm->text());
      p.extraAttributes = std::map<std::string, std::string>{{std::string(infoAttribut), utf8(komm->description())}};
    } else {
      p.stringValue = utf8(rahmen->toString());
    }
    aus.push_back(std::move(p));
  }
  eigenschaftsPosten(tag->properties(), aus);
}

void id3v1Posten(const TagLib::ID3v1::Tag* tag, std::vector<Posten>& aus) {
  if (!tag) return;
  auto text = [&](const char* id, std::optional<std::string> common, const std::string& wert) {
    Posten p;
    p.identifier = std::string("id3v1/") + id;
    p.key = id;
    p.commonKey = std::move(common);
    p.stringValue = wert;
    aus.push_back(std::move(p));
  };
  text("TIT2", "title", utf8(tag->title()));
  text("TPE1", "artist", utf8(tag->artist()));
  text("TALB", "albumName", utf8(tag->album()));
  if (tag->year() > 0) text("TYER", std::nullopt, std::to_string(tag->year()));
  text("COMM", std::nullopt, utf8(tag->comment()));
  if (tag->track() > 0) text("TRCK", std::nullopt, std::to_string(tag->track()));
  text("TCON", "type", utf8(tag->genre()));
}

// An APEv2 tag (of an MP3, behind the audio and before an ID3v1 tag): its
// text items under the names of TagLib's property map (TRACK is TRACKNUMBER,
// YEAR is DATE, ...), and its pictures ("Cover Art (Front)", ...: a
// description, a zero byte, the image).
void apePosten(const TagLib::APE::Tag* tag, std::vector<Posten>& aus) {
  if (!tag) return;
  for (const auto& [schluessel, eintrag] : tag->itemListMap()) {
    const std::string name = utf8(schluessel);  // upper case in the library's map
    if (eintrag.type() != TagLib::APE::Item::Binary || name.rfind("COVER ART", 0) != 0) continue;
    const TagLib::ByteVector roh = eintrag.binaryData();
    const int ende = roh.find('\0');
    if (ende < 0) continue;
    Posten p;
    p.identifier = "ape/" + prozentKodiert(name);
    p.commonKey = "artwork";
    p.dataValue = bytes(roh.mid(static_cast<unsigned int>(ende) + 1));
    p.extraAttributes = std::map<std::string, std::string>{
        {std::string(bildartAttribut), name == "COVER ART (FRONT)" ? "Front Cover" : "Other"}};
    aus.push_back(std::move(p));
  }
  eigenschaftsPosten(tag->properties(), aus);
}

// M4A item key -> common key.
const std::map<std::string, std::string>& mp4Common() {
  static const std::map<std::string, std::string> t = {
      {"\xA9nam", "title"},       {"\xA9" "ART", "artist"},   {"\xA9" "alb", "albumName"},
      {"\xA9wrt", "creator"},     {"\xA9gen", "type"},        {"\xA9" "day", "creationDate"},
      {"desc", "description"},    {"cprt", "copyrights"},     {"\xA9pub", "publisher"},
      {"covr", "artwork"},
  };
  return t;
}

void mp4Posten(const TagLib::MP4::Tag* tag, std::vector<Posten>& aus) {
  if (!tag) return;
  for (const auto& [schluessel, eintrag] : tag->itemMap()) {
    const std::string roh = schluessel.to8Bit(false);  // the atom name's own Latin-1 bytes
    const std::string text = utf8(schluessel);
    if (text.rfind("----:", 0) == 0) {
      // "----:<mean>:<name>" -> "itlk/<mean>.<name>"
      const std::string rest = text.substr(5);
      const size_t doppelpunkt = rest.find(':');
      if (doppelpunkt == std::string::npos) continue;
      const TagLib::StringList werte = eintrag.toStringList();
      if (werte.isEmpty()) continue;  // binary freeform data carries no text
      Posten p;
      p.identifier = "itlk/" + prozentKodiert(rest.substr(0, doppelpunkt)) + "." +
                     prozentKodiert(rest.substr(doppelpunkt + 1));
      setzeWerte(p, werte);
      if (rest.substr(0, doppelpunkt) == "com.apple.iTunes")
        p.extraAttributes = eigenschaftAus(TagLib::String(rest.substr(doppelpunkt + 1), TagLib::String::UTF8));
      aus.push_back(std::move(p));
      continue;
    }
    auto basis = [&] {
      Posten p;
      p.identifier = "itsk/" + prozentKodiert(roh);
      if (auto c = mp4Common().find(roh); c != mp4Common().end()) p.commonKey = c->second;
      return p;
    };
    if (roh == "covr") {
      for (const TagLib::MP4::CoverArt& bild : eintrag.toCoverArtList()) {
        Posten p = basis();
        p.dataValue = bytes(bild.data());
        aus.push_back(std::move(p));
      }
    } else if (roh == "trkn" || roh == "disk") {
      const auto paar = eintrag.toIntPair();
      const auto n = static_cast<uint16_t>(paar.first), t = static_cast<uint16_t>(paar.second);
      Posten p = basis();
      p.dataValue = std::vector<uint8_t>{0, 0, static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n),
                                         static_cast<uint8_t>(t >> 8), static_cast<uint8_t>(t), 0, 0};
      aus.push_back(std::move(p));
    } else if (roh == "tmpo") {
      Posten p = basis();
      p.stringValue = std::to_string(eintrag.toInt());
      aus.push_back(std::move(p));
    } else {
      Posten p = basis();
      const TagLib::StringList werte = eintrag.toStringList();
      if (!werte.isEmpty()) setzeWerte(p, werte);
      aus.push_back(std::move(p));
    }
  }
  eigenschaftsPosten(tag->properties(), aus);
}

// A Vorbis comment is a text field named by its writer, the same thing as
// an ID3 user text frame: it is presented as one ("TXXX" with the name as its
// description), so that every name reaches the dictionary as it stands.
// Loudness fields describe the old audio and are left out.
void vorbisPosten(TagLib::FLAC::File& datei, std::vector<Posten>& aus) {
  if (TagLib::Ogg::XiphComment* c = datei.xiphComment(false)) {
    for (const auto& [name, werte] : c->fieldListMap()) {
      const std::string n = utf8(name);
      if (Metadaten::istLautheitsfeld(n) || werte.isEmpty()) continue;
      Posten p;
      p.identifier = "vorbis/TXXX";
      setzeWerte(p, werte);
      p.stringValue = utf8(werte.front());  // the field's first value, as the FLAC tag reader gives it
      p.extraAttributes = std::map<std::string, std::string>{{std::string(infoAttribut), n}};
      aus.push_back(std::move(p));
    }
  }
  for (const TagLib::FLAC::Picture* bild : datei.pictureList()) {
    if (!bild) continue;
    Posten p;
    p.identifier = "vorbis/PICTURE";
    p.commonKey = "artwork";
    p.dataValue = bytes(bild->data());
    p.extraAttributes = std::map<std::string, std::string>{
        {std::string(bildartAttribut), bildartText(static_cast<int>(bild->type()))}};
    aus.push_back(std::move(p));
  }
}

struct Textname {
  const char* key;
  const char* common;
};

// INFO sub-chunk id, or "form:" + AIFF text chunk id -> the key it is
// presented under (and its common key).
const std::map<std::string, Textname>& textnamen() {
  static const std::map<std::string, Textname> t = {
      {"INAM", {"info-title", "title"}},
      {"IART", {"info-artist", "artist"}},
      {"IPRD", {"info-album", "albumName"}},
      {"IMUS", {"info-composer", "creator"}},
      {"IGNR", {"info-genre", "type"}},
      {"ICRD", {"info-recorded date", "creationDate"}},
      {"IPRT", {"info-track number", nullptr}},
      {"ITRK", {"info-track number", nullptr}},
      {"ICMT", {"info-comments", nullptr}},
      {"ICOP", {"info-copyright", "copyrights"}},
      {"IPUB", {"info-publisher", "publisher"}},
      {"IWRI", {"info-lyricist", nullptr}},
      {"form:NAME", {"info-title", "title"}},
      {"form:AUTH", {"info-artist", "artist"}},
      {"form:ANNO", {"info-comments", nullptr}},
      {"form:(c) ", {"info-copyright", "copyrights"}},
  };
  return t;
}

void textPosten(int fd, Etikettenblock::Behaelter art, std::vector<Posten>& aus) {
  const std::string raum = art == Etikettenblock::Behaelter::riff ? "riff/" : "aiff/";
  for (const Etikettenblock::Textstueck& s : Etikettenblock::textstuecke(fd, art)) {
    Posten p;
    if (auto n = textnamen().find(s.info ? s.id : "form:" + s.id); n != textnamen().end()) {
      p.key = n->second.key;
      if (n->second.common) p.commonKey = n->second.common;
    } else {
      p.key = "info-" + s.id;
    }
    // Keys may hold a space ("info-recorded date"); it stays as it is.
    p.identifier = raum + prozentKodiert(*p.key);
    p.stringValue = s.text;
    aus.push_back(std::move(p));
  }
}

enum class Art { mpeg, mp4, wav, aiff, flac };

// The kind by the first bytes; an MP3 without ID3v2 tag starts with a frame
// sync, and a bare MPEG stream is recognised by its extension as well.
std::optional<Art> artVon(int fd) {
  char k[12] = {};
  const ssize_t n = Bytefolge::liesAb(fd, 0, k, sizeof k);
  if (n < 0) return std::nullopt;
  const std::string_view s(k, size_t(n));
  if (s.size() >= 12 && s.substr(0, 4) == "RIFF" && s.substr(8, 4) == "WAVE") return Art::wav;
  if (s.size() >= 12 && s.substr(0, 4) == "FORM" && (s.substr(8, 4) == "AIFF" || s.substr(8, 4) == "AIFC"))
    return Art::aiff;
  if (s.size() >= 8 && s.substr(4, 4) == "ftyp") return Art::mp4;
  if (s.size() >= 4 && s.substr(0, 4) == "fLaC") return Art::flac;
  if (s.size() >= 3 && s.substr(0, 3) == "ID3") return Art::mpeg;
  if (s.size() >= 2 && static_cast<uint8_t>(s[0]) == 0xFF && (static_cast<uint8_t>(s[1]) & 0xE0) == 0xE0)
    return Art::mpeg;
  return std::nullopt;
}

// A TagLib stream on a copy of the descriptor of the checked regular file
// (TagLib closes its copy), read only.
std::unique_ptr<TagLib::FileStream> strom(int fd) {
  const int kopie = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (kopie < 0) return nullptr;
  ::lseek(kopie, 0, SEEK_SET);
  auto s = std::make_unique<TagLib::FileStream>(kopie, true);
  if (!s->isOpen()) {
    ::close(kopie);
    return nullptr;
  }
  return s;
}

}  // namespace

std::string prozentKodiert(std::string_view text) {
  static const char* ziffern = "0123456789ABCDEF";
  std::string aus;
  for (const char z : text) {
    const auto b = static_cast<uint8_t>(z);
    if (b < 0x20 || b > 0x7E || z == '%' || z == '/') {
      aus += '%';
      aus += ziffern[b >> 4];
      aus += ziffern[b & 0x0F];
    } else {
      aus += z;
    }
  }
  return aus;
}

std::optional<std::vector<Metadatenposten>> posten(const std::string& pfad, bool* beschaedigt) {
  if (beschaedigt) *beschaedigt = false;
  // Only a regular file, told on the descriptor opened without blocking;
  // TagLib reads that very file.
  const Deskriptor datei(Dateien::oeffneDatei(pfad));
  if (!datei.offen()) return std::nullopt;
  return posten(datei.get(), beschaedigt);
}

std::optional<std::vector<Metadatenposten>> posten(int fd, bool* beschaedigt) {
  if (beschaedigt) *beschaedigt = false;
  ruhigStellen();
  const std::optional<Art> art = artVon(fd);
  if (!art) return std::nullopt;
  std::vector<Metadatenposten> aus;
  try {
    const std::unique_ptr<TagLib::FileStream> s = strom(fd);
    if (!s) return std::nullopt;
    switch (*art) {
      case Art::mpeg: {
        TagLib::MPEG::File d(s.get(), TagLib::ID3v2::FrameFactory::instance(), false);
        if (!d.isOpen()) return std::nullopt;
        // In file order: an APEv2 tag stands behind the audio, before an ID3v1 tag.
        if (d.hasID3v2Tag()) id3v2Posten(d.ID3v2Tag(false), aus);
        if (d.hasAPETag()) apePosten(d.APETag(false), aus);
        if (d.hasID3v1Tag()) id3v1Posten(d.ID3v1Tag(false), aus);
        break;
      }
      case Art::mp4: {
        // A damaged item list loses items without a word from the library
        // (stray bytes at its end make it refuse the whole file): the items
        // are read from a copy of the list as far as it can be followed.
        const bool heil = M4aKisten::postenlisteHeil(fd);
        if (beschaedigt && !heil) *beschaedigt = true;
        std::optional<std::vector<uint8_t>> kopie;
        if (!heil) kopie = M4aKisten::lesbarePostenliste(fd);
        if (kopie) {
          const TagLib::ByteVector roh(reinterpret_cast<const char*>(kopie->data()),
                                       static_cast<unsigned int>(kopie->size()));
          TagLib::ByteVectorStream liste(roh);
          TagLib::MP4::File d(&liste, false);
          if (d.isOpen() && d.isValid()) {
            mp4Posten(d.tag(), aus);
            break;
          }
        }
        TagLib::MP4::File d(s.get(), false);
        if (!d.isOpen() || !d.isValid()) return std::nullopt;
        mp4Posten(d.tag(), aus);
        break;
      }
      case Art::flac: {
        TagLib::FLAC::File d(s.get(), TagLib::ID3v2::FrameFactory::instance(), false);
        if (!d.isOpen() || !d.isValid()) return std::nullopt;
        vorbisPosten(d, aus);
        break;
      }
      case Art::wav: {
        {
          TagLib::RIFF::WAV::File d(s.get(), false);
          if (d.isOpen() && d.isValid() && d.hasID3v2Tag()) id3v2Posten(d.ID3v2Tag(), aus);
        }
        textPosten(fd, Etikettenblock::Behaelter::riff, aus);
        break;
      }
      case Art::aiff: {
        {
          TagLib::RIFF::AIFF::File d(s.get(), false);
          if (d.isOpen() && d.isValid() && d.hasID3v2Tag()) id3v2Posten(d.tag(), aus);
        }
        textPosten(fd, Etikettenblock::Behaelter::form, aus);
        break;
      }
    }
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return aus;
}

}  // namespace FremdPlattform
