#pragma once
// Coverlager: the cover thumbnails of the result cards. A card asks for the
// cover beside its first audio file; the folder's picture file (cover.jpg,
// folder.png, front.webp and the like, names compared without case) is
// found and decoded at thumbnail size on a worker thread of its own, never
// at full size, its aspect ratio kept: the thumbnail is the middle square of
// the picture scaled so that its shorter side is `seite` pixels (a square
// picture as a whole). Answers reach the main thread by a queued signal.
//
// The store is bounded by count and bytes (the least recently used
// thumbnail goes first; it is decoded again when asked for again); a folder
// without a usable picture is remembered as such and not searched again.
// Main thread only, except lade(), which any thread may call.
#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>

#include <list>
#include <optional>
#include <vector>

class QThread;

class Coverlager : public QObject {
  Q_OBJECT

 public:
  // Pixels of the thumbnail's side.
  static constexpr int seite = 120;
  // Bounds of the store: thumbnails by count and bytes (about 57 kB each),
  // and the remembered folders without a picture.
  struct Grenzen {
    int bilder = 400;
    qsizetype bytes = qsizetype(24) * 1024 * 1024;
    int ohne = 50000;
    int wartend = 64;  // questions not yet answered; the oldest are dropped (asked again when still wanted)
  };

  // The base names and extensions tried, names first.
  static const QStringList& namen();
  static const QStringList& endungen();

  enum class Stand { gesucht, ohne, da };
  struct Antwort {
    Stand stand = Stand::gesucht;
    QImage bild;  // the thumbnail when `da`
  };

  // The process's store (made on first use, ends with the application).
  static Coverlager& gemeinsam();

  explicit Coverlager(QObject* eltern = nullptr);
  Coverlager(Grenzen grenzen, QObject* eltern);
  ~Coverlager() override;

  // The cover of the folder of the audio file `pfad` from memory: `da` with
  // the thumbnail, `ohne` when the folder has none; otherwise `gesucht`:
  // the folder is searched in the background (the newest question first;
  // of many open questions the oldest are dropped, a list scrolled past
  // them asks again when they come back into view) and `angekommen`
  // announces the answer.
  Antwort bild(const QString& pfad);
  // The answer for a folder without asking for it.
  Antwort fuerOrdner(const QString& ordner) const;

  // The search itself, synchronous: the first candidate of the folder that
  // decodes, as a thumbnail; none when no candidate does or the folder
  // cannot be listed.
  static std::optional<QImage> lade(const QString& ordner, int seite = Coverlager::seite);

  // What the store holds now.
  int anzahl() const { return static_cast<int>(bilder_.size()); }
  qsizetype bytes() const { return bytes_; }
  int anzahlOhne() const { return static_cast<int>(ohne_.size()); }
  // Folders searched so far (each search counted once).
  int suchen() const { return suchen_; }
  bool beschaeftigt() const { return unterwegs_.has_value() || !wartend_.isEmpty(); }
  // Forgets everything (tests).
  void vergiss();

 signals:
  // The answer for `ordner` is in the store.
  void angekommen(const QString& ordner);
  // Internal: hands a folder to the worker.
  void suche(const QString& ordner);

 private:
  void naechste();
  void gefunden(const QString& ordner, const QImage& bild, bool da);
  void merke(const QString& ordner, const QImage& bild);
  void benutzt(const QString& ordner);

  struct Eintrag {
    QImage bild;
    std::list<QString>::iterator platz;
  };
  Grenzen grenzen_;
  QHash<QString, Eintrag> bilder_;
  std::list<QString> reihe_;  // least recently used first
  qsizetype bytes_ = 0;
  QHash<QString, bool> ohne_;
  QStringList wartend_;  // newest last
  std::optional<QString> unterwegs_;
  int suchen_ = 0;
  QThread* faden_;
  QObject* sucher_;
};
