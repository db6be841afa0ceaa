/*
 * Finds and decodes folder pictures on a worker thread and keeps the thumbnails in a bounded
 * store. bild() answers at once from memory or queues the folder; naechste() then hands one folder
 * at a time to the worker through the signal suche(). The queued reply reaches gefunden(), which
 * stores it, announces it and starts the next search. The worker calls only the static lade() and
 * touches no member of the store, so the containers need no lock.
 */
#include "QuenlarConverter/fenster/karten/Coverlager.h"

#include <QCoreApplication>
#include <QImageReader>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <map>

#include "QuenlarConverter/modell/Pfadtext.h"
#include "TovraneCore/Dateien.h"
#include "TovraneCore/Pfadteile.h"
#include "TovraneCore/Utf8.h"

namespace {

// Lives on the worker thread: one search at a time, in the order asked.
class Coversucher : public QObject {
  Q_OBJECT

 public:
  void suche(const QString& ordner) {
    const std::optional<QImage> b = Coverlager::lade(ordner);
    emit gefunden(ordner, b.value_or(QImage()), b.has_value());
  }

 signals:
  void gefunden(const QString& ordner, const QImage& bild, bool da);
};

// The thumbnail of one picture file: decoded at the size that makes its
// shorter side `seite` (never larger than the picture), the middle square cut
// out; none when the file does not decode.
std::optional<QImage> vorschau(const QString& datei, int seite) {
  QImageReader leser(datei);
  // Any orientation noted in the file is left unapplied, so the size read next and the clip below
  // refer to the same axes.
  leser.setAutoTransform(false);
  const QSize g = leser.size();
  if (g.isValid() && !g.isEmpty()) {
    // A picture of 1000 x 500 with `seite` 120 gives f = 0.24, so 240 x 120, and the clip takes
    // 120 x 120 from x = 60. The clip counts in scaled pixels, not in those of the file.
    const double f = std::min(1.0, double(seite) / double(std::min(g.width(), g.height())));
    const QSize skaliert(std::max(1, int(std::lround(g.width() * f))), std::max(1, int(std::lround(g.height() * f))));
    const int q = std::min(skaliert.width(), skaliert.height());
    leser.setScaledSize(skaliert);
    leser.setScaledClipRect(QRect((skaliert.width() - q) / 2, (skaliert.height() - q) / 2, q, q));
  }
  QImage b = leser.read();
  if (b.isNull()) return std::nullopt;
  if (!g.isValid()) {
    // A format that does not tell its size before decoding: scaled afterwards.
    const int q = std::min(b.width(), b.height());
    b = b.copy((b.width() - q) / 2, (b.height() - q) / 2, q, q);
    if (q > seite) b = b.scaled(seite, seite, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  // Four bytes per pixel, so a full thumbnail of 120 x 120 counts as 57600 bytes in the store.
  return b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace

const QStringList& Coverlager::namen() {
  static const QStringList n = {"cover", "folder", "front", "album", "albumart", "front cover", "cover art", "coverart"};
  return n;
}

const QStringList& Coverlager::endungen() {
  static const QStringList e = {"jpg", "jpeg", "png", "webp"};
  return e;
}

Coverlager& Coverlager::gemeinsam() {
  // The application deletes the store as its child, which sets the QPointer to null; a later call
  // then makes a new store instead of using a dangling pointer.
  static QPointer<Coverlager> lager;
  if (!lager) lager = new Coverlager(QCoreApplication::instance());
  return *lager;
}

Coverlager::Coverlager(QObject* eltern) : Coverlager(Grenzen{}, eltern) {}

Coverlager::Coverlager(Grenzen grenzen, QObject* eltern)
    : QObject(eltern), grenzen_(grenzen), faden_(new QThread(this)), sucher_(new Coversucher) {
  faden_->setObjectName(QStringLiteral("Coverlager"));
  // An object with a parent cannot be moved to another thread, so the worker has none and the
  // destructor deletes it by hand.
  sucher_->moveToThread(faden_);
  auto* sucher = static_cast<Coversucher*>(sucher_);
  connect(this, &Coverlager::suche, sucher, &Coversucher::suche, Qt::QueuedConnection);
  connect(sucher, &Coversucher::gefunden, this, &Coverlager::gefunden, Qt::QueuedConnection);
  faden_->start(QThread::LowPriority);
}

Coverlager::~Coverlager() {
  // quit() takes effect only once a running search has returned, so wait() can block for as long
  // as one search takes.
  faden_->quit();
  faden_->wait();
  // The worker's thread has ended: nothing runs in it any more.
  delete sucher_;
}

std::optional<QImage> Coverlager::lade(const QString& ordner, int seite) {
  const std::string o = Pfadtext::roh(ordner);
  const auto eintraege = Dateien::namen(o);
  if (!eintraege) return std::nullopt;
  // Lower-cased name -> the name as listed; the first listed wins.
  std::map<std::string, std::string> klein;
  for (const std::string& n : *eintraege) klein.emplace(Utf8::klein(n), n);
  // Names outside, extensions inside: "cover.webp" wins over "folder.jpg". A candidate that is no
  // file or does not decode is passed over, and the search goes on.
  for (const QString& name : namen()) {
    for (const QString& endung : endungen()) {
      const auto it = klein.find(Pfadtext::roh(name + QLatin1Char('.') + endung));
      if (it == klein.end()) continue;
      const std::string datei = o + "/" + it->second;
      if (!Dateien::istDatei(datei)) continue;
      if (auto b = vorschau(Pfadtext::text(datei), seite)) return b;
    }
  }
  return std::nullopt;
}

Coverlager::Antwort Coverlager::fuerOrdner(const QString& ordner) const {
  if (auto it = bilder_.find(ordner); it != bilder_.end()) return {Stand::da, it->bild};
  if (ohne_.contains(ordner)) return {Stand::ohne, {}};
  return {};
}

Coverlager::Antwort Coverlager::bild(const QString& pfad) {
  const QString ordner = Pfadtext::text(Pfadteile::ohneName(Pfadtext::roh(pfad)));
  Antwort a = fuerOrdner(ordner);
  if (a.stand == Stand::da) {
    benutzt(ordner);
    return a;
  }
  if (a.stand == Stand::ohne || unterwegs_ == ordner) return a;
  // The newest question first: a card scrolled past need not wait for the
  // ones before it.
  wartend_.removeOne(ordner);
  // Taken out before being appended, a folder asked for again moves to the newest place and stands
  // in the list once. The limit of at least 1 keeps the question just asked.
  wartend_.append(ordner);
  while (wartend_.size() > std::max(1, grenzen_.wartend)) wartend_.removeFirst();
  naechste();
  return a;
}

void Coverlager::naechste() {
  // `unterwegs_` lets only one search out at a time. The others stay in `wartend_`, where they can
  // still be reordered or dropped.
  if (unterwegs_ || wartend_.isEmpty()) return;
  unterwegs_ = wartend_.takeLast();
  ++suchen_;
  emit suche(*unterwegs_);
}

void Coverlager::gefunden(const QString& ordner, const QImage& bild, bool da) {
  if (unterwegs_ == ordner) unterwegs_.reset();
  if (da) {
    merke(ordner, bild);
  } else {
    // No order is kept for these folders, so at the limit all are forgotten; each costs one more
    // search when asked for again.
    if (ohne_.size() >= grenzen_.ohne) ohne_.clear();
    ohne_.insert(ordner, true);
  }
  // Sent after storing, so a receiver that calls bild() at once gets the answer. If that call
  // already starts a search, naechste() below does nothing.
  emit angekommen(ordner);
  naechste();
}

void Coverlager::benutzt(const QString& ordner) {
  auto it = bilder_.find(ordner);
  if (it == bilder_.end()) return;
  // Relinks the node without copying it, so the iterator held in the entry stays valid.
  reihe_.splice(reihe_.end(), reihe_, it->platz);
}

// An older entry for the folder goes first, or its bytes would be counted twice and its place in
// `reihe_` left behind.
void Coverlager::merke(const QString& ordner, const QImage& bild) {
  if (auto alt = bilder_.find(ordner); alt != bilder_.end()) {
    bytes_ -= alt->bild.sizeInBytes();
    reihe_.erase(alt->platz);
    bilder_.erase(alt);
  }
  reihe_.push_back(ordner);
  bilder_.insert(ordner, Eintrag{bild, std::prev(reihe_.end())});
  bytes_ += bild.sizeInBytes();
  // With the default bounds the count is reached first: 400 thumbnails of 57600 bytes are about 23
  // million bytes, below the 25165824 allowed.
  while (!reihe_.empty() && (bilder_.size() > grenzen_.bilder || bytes_ > grenzen_.bytes)) {
    const QString alt = reihe_.front();
    reihe_.pop_front();
    if (auto it = bilder_.find(alt); it != bilder_.end()) {
      bytes_ -= it->bild.sizeInBytes();
      bilder_.erase(it);
    }
  }
}

// `unterwegs_` stays set, because a search already handed over still replies; gefunden() then
// clears it and goes on with the queue.
void Coverlager::vergiss() {
  bilder_.clear();
  reihe_.clear();
  bytes_ = 0;
  ohne_.clear();
  wartend_.clear();
}

#include "Coverlager.moc"
