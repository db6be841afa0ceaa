#pragma once
// Ergebnisliste: the main window's list of items, grouped into cards (one
// per album, playlist folder or plain folder; Gruppe.h), each card telling
// the state of each of its items. One scrolling view that lays out cards
// and rows itself and paints only what is in view: a list of thousands of
// items costs nothing while it lies off screen. Appending items (a dry run
// in progress) and the run's changes re-measure only the cards they touch
// (the cards below only move).
//
// The list follows the model: when the items or the run's sets change, and
// when the view does (its size, the scroll position, the pointer), it lays
// out what changed, sets the scroll range, starts and ends the animated
// values of what is in view (a row's bar, its glyph's pop, a card's ring,
// check mark and border), asks for the covers of the cards in view and
// runs the pulse of running rows; while rows glide into a new height it
// does so on every tick. Painting only reads what that left.
//
// While the window is drawn into a picture (Vorlage.h) the list has no
// scroll bar and shows its first cards, cut at the bottom edge; every
// animated value shows its end.
#include <QAbstractScrollArea>
#include <QSet>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "QuenlarConverter/fenster/karten/AlbumKarte.h"
#include "QuenlarConverter/fenster/bausteine/Bewegung.h"
#include "QuenlarConverter/fenster/karten/Gruppe.h"
#include "QuenlarConverter/fenster/karten/StueckZeile.h"
#include "QuenlarConverter/fenster/karten/StueckZustand.h"

class QPainter;

class Ergebnisliste : public QAbstractScrollArea {
  Q_OBJECT

 public:
  // Margins around the cards and the space between them.
  static constexpr double randSeite = 18, randOben = 16, kartenAbstand = 14;

  explicit Ergebnisliste(QWidget* eltern = nullptr);
  ~Ergebnisliste() override;

  // The whole list replaced.
  void setzePosten(const Postenliste& posten);
  // Items appended at the end of the list.
  void haengeAn(const Postenliste& neue);
  // The run's sets, read where they lie (the model's fields, which outlive
  // the list); null for none. Call laufGeaendert() after every change.
  void setzeLauf(const Kennungen* inArbeit, const Kennungen* fertig, const Teilfortschritte* teil);
  void laufGeaendert();
  // The job's target A4, shown in the detail lines.
  void setzeZielHz(double hz);

  const std::vector<Gruppe>& gruppen() const { return gruppierung_.gruppen(); }
  size_t anzahlPosten() const { return gruppierung_.anzahlPosten(); }
  // The state of an item in the current run.
  StueckZustand zustand(const Auftrag::Posten& p) const;

  // Geometry, in the list's content coordinates (0: the top of the list
  // scrolled to its start), laid out afresh when needed.
  double inhaltshoehe() const;
  QRectF karte(size_t gruppe) const;
  std::optional<QRectF> zeile(const Auftrag::Kennung& id) const;
  // The item under the pointer.
  std::optional<Auftrag::Kennung> schwebt() const { return schwebt_; }
  // The scroll offset (content y at the viewport's top).
  int versatz() const;

  // What the last paint drew (the benchmark and the tests read it).
  int gemalteKarten() const { return gemalteKarten_; }
  int gemalteZeilen() const { return gemalteZeilen_; }
  // Whether the pulse of running rows is driven by the clock now.
  bool pulsiert() const;
  // The scale of an item's glyph as drawn now (above 1 while it pops).
  double glyphSkala(const Auftrag::Kennung& id) const;
  // How far a card's border has turned green as drawn now (0 grey, 1 green).
  double randGruen(size_t gruppe) const;
  // Whether a row is moving from its previous state to its state now
  // (height and content).
  bool wechselt(const Auftrag::Kennung& id) const;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void showEvent(QShowEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  bool viewportEvent(QEvent*) override;
  void scrollContentsBy(int dx, int dy) override;
  void focusInEvent(QFocusEvent*) override;
  void focusOutEvent(QFocusEvent*) override;

 private:
  struct Lage {
    double y = 0, hoehe = 0, kopf = 0;
    std::vector<double> zeilenY;  // per row: top, relative to the card
    std::vector<double> zeilenH;  // per row: height as drawn now
    std::vector<bool> zeilenDetail;  // per row: the detail line shows
    std::vector<StueckZustand> zustaende;
    AlbumKarte::Werte werte;
    bool mehrereCds = false;
    bool gemessen = false;
  };
  // A row on its way from its previous state to its state now: its height
  // moves from `vonH` to the new one and the old content fades into the new,
  // both along `lauf` (0 ... 1).
  struct Wechsel {
    StueckZustand vorher;
    double vonH = 0;
    std::unique_ptr<Uebergang> lauf;
  };

  // A card in view: its header (when in view) and its rows [von, bis).
  struct Sicht {
    size_t gruppe = 0;
    bool kopf = false;
    size_t von = 0, bis = 0;
  };

  void allesNeu();
  void ortsNeu(size_t gruppe);
  // Brings everything the list shows up to date with the model and the
  // view (see above), then asks for a paint.
  void nachfuehren();
  // The cards and rows in view, as laid out.
  std::vector<Sicht> imBlick() const;
  // What is in view: its animated values, covers and running rows; the
  // rest's animations end.
  void ordneSicht();
  void legeAus() const;
  void messe(size_t gruppe) const;
  // Marks the whole layout, or the cards of some items, to be measured
  // again before the next use.
  void veraltet();
  void veraltet(const Auftrag::Kennung& id);
  void passeLeisteAn() const;
  // Whether the row under the pointer changed.
  bool schwebeUeber(const QPoint& punkt);
  // A card and one of its rows as laid out, `oben` being the content y at
  // the top of the viewport (0: in content coordinates).
  QRectF kartenrahmen(const Lage& l, double oben) const;
  QRectF zeilenrahmen(const Lage& l, size_t zeile, double oben) const;
  // The card and row at content y (row -1: the header or a gap).
  std::optional<std::pair<size_t, int>> treffer(double y) const;
  // On a change of the model: a row that turned to done pops its glyph; a
  // bar (folgeZiel) and a card's ring, check mark and border (folgeZielen)
  // in view move to their new values. Painting only reads them.
  void beginneWechsel(const Auftrag::Kennung& id, StueckZustand::Art vorher);
  void folgeZiel(const Auftrag::Kennung& id);
  void folgeZielen(size_t gruppe);
  void pulsTakt();
  // Painting: one card's ground and header, one row.
  void maleKarte(QPainter& p, const Sicht& s, const Farbsatz& f, bool vorlage) const;
  void maleZeile(QPainter& p, size_t gruppe, size_t zeile, const StueckZeile::Zeilenbild& grundbild, const Farbsatz& f,
                 bool vorlage) const;

  Gruppierung gruppierung_;
  std::map<Auftrag::Kennung, std::pair<size_t, size_t>> ort_;  // item -> card, row
  const Kennungen* inArbeit_ = nullptr;
  const Kennungen* fertig_ = nullptr;
  const Teilfortschritte* teil_ = nullptr;
  double zielHz_ = 432;

  mutable std::vector<Lage> lagen_;
  mutable double hoehe_ = 0;
  mutable double breite_ = -1;
  mutable bool veraltet_ = true;            // every card
  mutable std::set<size_t> veralteteKarten_;  // only these
  Kennungen vorigeInArbeit_;                  // the run's items in work at the last change
  size_t vorigeFertig_ = 0;

  std::optional<Auftrag::Kennung> schwebt_;
  std::unique_ptr<Uebergang> schweben_;
  // Animated values of what was in view when the list last followed the
  // model and the view (nachfuehren).
  std::map<Auftrag::Kennung, std::unique_ptr<Uebergang>> balken_;
  std::map<Auftrag::Kennung, std::unique_ptr<Uebergang>> pops_;
  std::set<Auftrag::Kennung> inSicht_;  // the rows in view then
  std::unordered_map<std::string, std::unique_ptr<Uebergang>> ringe_;
  std::unordered_map<std::string, std::unique_ptr<Uebergang>> haken_;
  std::unordered_map<std::string, std::unique_ptr<Uebergang>> raender_;
  // Rows changing state, and the cards that hold them (measured afresh on
  // every use while they move).
  mutable std::map<Auftrag::Kennung, Wechsel> wechsel_;
  mutable std::set<size_t> bewegteKarten_;
  Zeitleiste* puls_;
  Zeitleiste* gleiten_;  // lays out anew on every tick while rows glide
  std::vector<QRect> laufend_;  // viewport rectangles of the running rows in view then
  QSet<QString> erwarteteCover_;  // folders in view then whose cover was asked for

  int gemalteKarten_ = 0;
  int gemalteZeilen_ = 0;
};
