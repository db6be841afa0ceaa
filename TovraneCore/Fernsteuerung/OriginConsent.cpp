#include "TovraneCore/Fernsteuerung/OriginConsent.h"

#include "TovraneCore/Fernsteuerung/Zeichen.h"
#include "TovraneCore/Dateien.h"
#include "TovraneCore/Kerntexte.h"
#include "TovraneCore/Pfadteile.h"
#include "TovraneCore/Utf8.h"
#include "TovraneCore/Fernsteuerung/plattform/Dateiablage.h"
#include "TovraneCore/Fernsteuerung/plattform/Dateisperre.h"
#include "TovraneCore/Fernsteuerung/plattform/ISODatum.h"
#include "TovraneCore/Fernsteuerung/plattform/JSONText.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

using nlohmann::json;
namespace Z = Fernsteuerung::Zeichen;

namespace {

double sekundenSeit1970(OriginConsent::Zeit t) {
  return std::chrono::duration<double>(t.time_since_epoch()).count();
}

// What is at the store's place: nothing (or nothing that is a file), a file
// read whole, or a file that cannot be read.
enum class Fund { fehlt, gelesen, unlesbar };

Fund liesDatei(const std::string& pfad, std::vector<std::uint8_t>& inhalt, int& fehler) {
  fehler = 0;
  auto bytes = Dateien::liesBytes(pfad, Dateien::unbegrenzt, &fehler);
  if (bytes) {
    inhalt = std::move(*bytes);
    return Fund::gelesen;
  }
  // A folder or device is nothing to move aside.
  return (fehler == ENOENT || fehler == ENOTDIR || fehler == EINVAL) ? Fund::fehlt : Fund::unlesbar;
}

// The report of a store file that is there but cannot be read.
std::string unlesbarText(const std::string& pfad, int fehler) {
  const char* name = ::strerrorname_np(fehler);
  const std::string grund = fehler == EACCES || fehler == EPERM
                                ? TovraneCore::lok("consent.grund.rechte")
                                : TovraneCore::lok("consent.grund.fehler", name ? std::string(name) : std::to_string(fehler));
  return TovraneCore::lok("consent.unlesbar", Utf8::sichtbar(pfad), grund);
}

// Lays changes (absent: removed) over a table.
void legeDarueber(std::map<std::string, OriginConsent::Entry>& tabelle,
                  const std::map<std::string, std::optional<OriginConsent::Entry>>& aenderungen) {
  for (const auto& [o, e] : aenderungen) {
    if (e) tabelle[o] = *e;
    else tabelle.erase(o);
  }
}

}  // namespace

std::string OriginConsent::Outcome::beschreibung() const {
  switch (fall) {
    case Fall::refuseAndAsk: return "abgewiesen, Frage nach " + origin;
    case Fall::allow: return "erlaubt";
    case Fall::refuse: return "abgewiesen";
  }
  return {};
}

std::string_view rawValue(OriginConsent::Decision d) {
  return d == OriginConsent::Decision::allowed ? "allowed" : "denied";
}

std::optional<OriginConsent::Decision> decisionAus(std::string_view r) {
  if (r == "allowed") return OriginConsent::Decision::allowed;
  if (r == "denied") return OriginConsent::Decision::denied;
  return std::nullopt;
}

OriginConsent::OriginConsent(std::string storeURL, double askTimeout, std::function<Zeit()> now)
    : storeURL_(std::move(storeURL)),
      askTimeout_(askTimeout),
      now_(now ? std::move(now) : std::function<Zeit()>([] { return std::chrono::system_clock::now(); })) {
  // A save killed half-way leaves its hidden partial file. Every save writes
  // under the folder's lock, so while this store holds it no partial file
  // belongs to a live writer (of this process or another); while another
  // holds it, the next load clears up instead of waiting here.
  if (auto sperre = Fernsteuerung::Dateisperre::ordnerSofort(Pfadteile::ordner(storeURL_)))
    Fernsteuerung::Dateiablage::raeumeTeileWeg(storeURL_);

  // A file that cannot be decoded stays as it is until the next save moves
  // it aside; one that cannot be read stays as it is.
  std::vector<std::uint8_t> inhalt;
  int fehler = 0;
  const Fund fund = liesDatei(storeURL_, inhalt, fehler);
  if (fund == Fund::unlesbar) dateiProblem_ = unlesbarText(storeURL_, fehler);
  if (fund != Fund::gelesen) return;
  auto eintraege = eintraegeAus(inhalt);
  if (!eintraege) return;  // one bad entry makes the whole file unusable
  for (auto& e : *eintraege) entries_[e.origin] = std::move(e);  // a later entry wins
}

bool OriginConsent::istFragbar(std::string_view origin) {
  // Browsers send origins in ASCII; a host in another script arrives as
  // punycode. Anything else (fullwidth letters, combining marks, joiners and
  // other invisible format characters, a Kelvin sign that lower-cases to "k")
  // could put an origin before the user that looks like another one.
  if (!Z::nurAscii(origin)) return false;
  const std::string o = Utf8::klein(origin);
  if (o == "null") return false;
  if (!o.starts_with("https://") && !o.starts_with("http://")) return false;
  const std::string_view host = std::string_view(o).substr(o.find("//") + 2);
  if (host.empty()) return false;
  // Host name, IPv6 brackets and port.
  for (char c : host) {
    const bool erlaubt = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == ':' ||
                         c == '[' || c == ']';
    if (!erlaubt) return false;
  }
  return true;
}

bool OriginConsent::jung(Zeit seit, Zeit jetzt) const {
  // A clock set back would otherwise keep the question open, and every other
  // one shut out, for as long as it was set back.
  const double alter = sekundenSeit1970(jetzt) - sekundenSeit1970(seit);
  return alter >= 0 && alter < askTimeout_;
}

OriginConsent::Outcome OriginConsent::evaluate(const std::optional<std::string>& origin) {
  if (!origin || origin->empty()) return Outcome::refuse();
  if (!istFragbar(*origin)) return Outcome::refuse();
  std::lock_guard<std::mutex> g(lock_);
  if (auto it = entries_.find(*origin); it != entries_.end())
    return it->second.decision == Decision::allowed ? Outcome::allow() : Outcome::refuse();
  const Zeit jetzt = now_();
  // One question at a time, whoever it is about, until it is answered or old.
  if (pending_ && jung(pending_->second, jetzt)) return Outcome::refuse();
  pending_ = std::make_pair(*origin, jetzt);
  return Outcome::refuseAndAsk(*origin);
}

std::optional<std::string> OriginConsent::pendingOrigin() const {
  std::lock_guard<std::mutex> g(lock_);
  if (!pending_ || !jung(pending_->second, now_())) return std::nullopt;
  return pending_->first;
}

OriginConsent::Sicherung OriginConsent::resolve(const std::string& origin, Decision decision) {
  // What cannot be asked about is never decided, and never reaches the file
  // (where an origin that is no UTF-8 could not even be written).
  if (!istFragbar(origin)) return Sicherung::abgewiesen;
  std::uint64_t stand;
  {
    std::lock_guard<std::mutex> g(lock_);
    Entry e{origin, decision, std::chrono::floor<std::chrono::seconds>(now_())};
    entries_[origin] = e;
    offen_[origin] = std::move(e);
    // Only the answer to the open question closes it: an answer about an
    // origin asked earlier leaves a newer question open.
    if (pending_ && pending_->first == origin) pending_.reset();
    stand = ++stand_;
  }
  return speichere() >= stand ? Sicherung::gespeichert : Sicherung::nurImSpeicher;
}

OriginConsent::Sicherung OriginConsent::revoke(const std::string& origin) {
  const bool fragbar = istFragbar(origin);
  std::uint64_t stand;
  {
    std::lock_guard<std::mutex> g(lock_);
    // An entry the file brought can always be removed, whatever its origin.
    if (!fragbar && !entries_.contains(origin)) return Sicherung::abgewiesen;
    entries_.erase(origin);
    offen_[origin] = std::nullopt;
    stand = ++stand_;
  }
  return speichere() >= stand ? Sicherung::gespeichert : Sicherung::nurImSpeicher;
}

std::vector<OriginConsent::Entry> OriginConsent::allEntries() const {
  std::lock_guard<std::mutex> g(lock_);
  std::vector<Entry> alle;
  alle.reserve(entries_.size());
  for (const auto& [_, e] : entries_) alle.push_back(e);  // the map keeps code-point order
  return alle;
}

std::optional<std::string> OriginConsent::dateiProblem() const {
  std::lock_guard<std::mutex> g(lock_);
  return dateiProblem_;
}

std::uint64_t OriginConsent::speichere() {
  std::lock_guard<std::mutex> s(speicherSchloss_);
  {
    std::lock_guard<std::mutex> g(lock_);
    if (stand_ <= gespeicherterStand_) return gespeicherterStand_;  // a save that ran later wrote it
  }

  // Another store on the same file (a second tuner process) may have written
  // since: its decisions are read under the folder's lock and this store's
  // changes are laid over them, so neither undoes the other's.
  // Anyone who may read the folder can take its lock, so a save waits for
  // it a bounded time only; the folder this store makes is its owner's alone.
  const std::string ordner = Pfadteile::ordner(storeURL_);
  Fernsteuerung::Dateiablage::legeOrdnerAn(ordner);  // a failure shows when the lock is taken
  auto sperre = Fernsteuerung::Dateisperre::ordner(ordner, sperreHoechstens);
  if (!sperre) return gespeicherterStand_;

  std::optional<Tabelle> aufPlatte;
  std::vector<std::uint8_t> inhalt;
  int fehler = 0;
  const Fund fund = liesDatei(storeURL_, inhalt, fehler);
  {
    std::lock_guard<std::mutex> g(lock_);
    if (fund == Fund::unlesbar) dateiProblem_ = unlesbarText(storeURL_, fehler);
    else dateiProblem_.reset();
  }
  // What cannot be read may hold every decision taken so far: it is neither
  // moved aside nor replaced, and this store's changes wait in memory.
  if (fund == Fund::unlesbar) return gespeicherterStand_;
  bool defekt = false;
  if (fund == Fund::gelesen) {
    if (auto eintraege = eintraegeAus(inhalt)) {
      aufPlatte.emplace();
      for (auto& e : *eintraege) (*aufPlatte)[e.origin] = std::move(e);
    } else {
      defekt = true;
    }
  }
  if (defekt && !Fernsteuerung::Dateiablage::beiseite(storeURL_)) {
    // Still there and could not be moved: better no save than losing it.
    struct stat st{};
    if (::lstat(storeURL_.c_str(), &st) == 0 || errno != ENOENT) return gespeicherterStand_;
  }

  // Without a readable file this store's table is all there is.
  Tabelle neu;
  std::map<std::string, std::optional<Entry>> geschrieben;
  std::uint64_t stand;
  {
    std::lock_guard<std::mutex> g(lock_);
    stand = stand_;
    geschrieben = offen_;
    neu = aufPlatte ? std::move(*aufPlatte) : entries_;
  }
  legeDarueber(neu, geschrieben);
  std::vector<Entry> liste;
  liste.reserve(neu.size());
  for (const auto& [_, e] : neu) liste.push_back(e);
  std::optional<std::string> text = dateiText(std::move(liste));
  if (!text || !Fernsteuerung::Dateiablage::schreibeAtomar(storeURL_, *text)) return gespeicherterStand_;

  {
    std::lock_guard<std::mutex> g(lock_);
    for (const auto& [o, e] : geschrieben)
      if (auto it = offen_.find(o); it != offen_.end() && it->second == e) offen_.erase(it);
    // The file's table becomes this store's; changes made while it was
    // written stay on top until the next save.
    legeDarueber(neu, offen_);
    entries_ = std::move(neu);
  }
  gespeicherterStand_ = stand;
  return stand;
}

std::optional<std::vector<OriginConsent::Entry>> OriginConsent::eintraegeAus(std::span<const std::uint8_t> bytes) {
  std::optional<json> wert = Fernsteuerung::JSONText::lies(bytes);
  if (!wert || !wert->is_array()) return std::nullopt;
  std::vector<Entry> eintraege;
  eintraege.reserve(wert->size());
  for (const json& e : *wert) {
    if (!e.is_object()) return std::nullopt;
    auto o = e.find("origin");
    auto d = e.find("decision");
    auto t = e.find("decidedAt");
    if (o == e.end() || d == e.end() || t == e.end()) return std::nullopt;
    if (!o->is_string() || !d->is_string() || !t->is_string()) return std::nullopt;
    auto decision = decisionAus(d->get_ref<const std::string&>());
    auto zeit = Fernsteuerung::ISODatum::aus(t->get_ref<const std::string&>());
    if (!decision || !zeit) return std::nullopt;
    eintraege.push_back(Entry{o->get<std::string>(), *decision, *zeit});
  }
  return eintraege;
}

std::optional<std::string> OriginConsent::dateiText(std::vector<Entry> eintraege) {
  std::stable_sort(eintraege.begin(), eintraege.end(),
                   [](const Entry& a, const Entry& b) { return a.origin < b.origin; });
  json liste = json::array();
  for (const Entry& e : eintraege) {
    auto zeit = Fernsteuerung::ISODatum::text(e.decidedAt);
    if (!zeit) return std::nullopt;
    liste.push_back({{"decidedAt", *zeit}, {"decision", std::string(rawValue(e.decision))}, {"origin", e.origin}});
  }
  try {
    return Fernsteuerung::JSONText::eingerueckt(liste);
  } catch (const json::exception&) {
    return std::nullopt;
  }
}
