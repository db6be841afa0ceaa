#pragma once
// Wahldialog: the window's own chooser of files and folders, modal over the
// window. It lists a folder from its bytes (Ordnerliste.h), so that a folder
// or file whose name is not UTF-8 is listed, shown (its odd byte as a
// replacement mark) and chosen as exactly the bytes it has on disk; every
// path it takes and gives is a Pfadtext QString.
//
// Two kinds: `quellen` takes files and folders, several at once, with a
// name filter (the first filter given is shown first); `ordner` takes
// exactly one folder and lists no files. Confirming takes the chosen rows
// as they are (a chosen folder is not opened), or the folder shown when no
// row is chosen. A double click or Return on one folder opens it; on a file
// (quellen) it takes that file.
//
// The location field shows the folder listed and has the keys when the
// chooser opens, its text marked: a typed location (absolute, "~", relative
// to the folder shown, with "." and "..") and Return go to that folder, or
// take the file it names (quellen); a "/" or "~" typed in the list starts
// a location in the field. A typed location not yet gone to is what
// confirming means (until rows are chosen in the list after it): it is gone
// to first, never the folder shown taken in its place. "Nach oben",
// Backspace outside the field and Alt+Up go to the parent folder. Tab runs
// field → list → filter → cancel → confirm; Return anywhere outside the
// field and the list confirms, Escape cancels. A folder that cannot be
// read, a location that does not exist and an empty folder say so in a line
// under the list. Listing happens off the main thread (Ordnerleser).
#include <QDialog>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

class QHBoxLayout;
class QLineEdit;
class QTimer;
class Schaltflaeche;
class Segmentwahl;
class Textzeile;
class Wahlliste;
class Eintragsmodell;
class Ordnerleser;
struct Ordnerinhalt;
struct Ordnereintrag;

class Wahldialog : public QDialog {
  Q_OBJECT

 public:
  enum class Art { quellen, ordner };
  // A name filter of the source kind: its name and the file extensions it
  // shows (lower case, without the dot; none: every file).
  struct Filter {
    QString name;
    QStringList endungen;
    // The name with its patterns, "Musik (*.flac *.wav)", "Alle Dateien (*)".
    QString beschreibung() const;
  };

  // `titel` is the window's title and the line at its top, `knopf` the
  // confirm button's text.
  Wahldialog(Art art, const QString& titel, const QString& knopf, QWidget* eltern = nullptr);
  ~Wahldialog() override;

  Art art() const { return art_; }
  void setzeFilter(std::vector<Filter> filter);
  const std::vector<Filter>& filter() const { return filter_; }
  // The filter shown (index into filter()).
  int filterIndex() const { return filterIndex_; }
  void setzeFilterIndex(int index);

  // Lists `ordner` (its listing arrives a moment later); the root for an
  // empty or relative path. With `sonst`: that folder instead when `ordner`
  // turns out not to be one (found out by the reader, off the main thread).
  void geheZu(const QString& ordner, const QString& sonst = {});
  // The folder listed.
  QString ordner() const;
  // The parent of the folder listed (the root stays).
  void hoch();

  // Shows `eintraege` as the listing of `ordner`, without reading the disk,
  // the row `gewaehlt` chosen (pictures).
  void zeigeVorlage(const QString& ordner, std::vector<Ordnereintrag> eintraege, int gewaehlt = -1);

  // The chosen paths, in list order; empty until it was confirmed.
  const QStringList& gewaehlt() const { return gewaehlt_; }

  // What it shows: whether the newest listing is still on its way, the
  // names listed (as shown), the line under the list ("" when none).
  bool liest() const;
  QStringList namen() const;
  QString meldung() const;

 protected:
  void keyPressEvent(QKeyEvent* taste) override;
  void showEvent(QShowEvent* ereignis) override;
  void paintEvent(QPaintEvent* ereignis) override;

 private:
  void baue(const QString& titel, const QString& knopf);
  void geheZuPfad(const std::string& pfad, std::string waehle = {});
  void zeige(const Ordnerinhalt& inhalt);
  void zeigeEintraege();
  void nimmGetippt();
  void zeigeGetippt(const Ordnerinhalt& inhalt);
  void oeffneOderNimm(int zeile);
  void bestaetige();
  void nimm(QStringList pfade);
  void setzeMeldung(const QString& text);

  Art art_;
  std::vector<Filter> filter_;
  int filterIndex_ = 0;
  std::string ordner_;
  std::unique_ptr<Ordnerinhalt> inhalt_;
  std::string auswahlNach_;  // the name to choose once the listing is there
  std::string getippt_;      // the typed location the reader looks at
  std::string sonst_;        // where to go when the folder asked for is none
  QStringList gewaehlt_;

  Ordnerleser* leser_ = nullptr;
  Eintragsmodell* modell_ = nullptr;
  Wahlliste* liste_ = nullptr;
  QLineEdit* feld_ = nullptr;
  Schaltflaeche* hoch_ = nullptr;
  Segmentwahl* filterwahl_ = nullptr;
  Schaltflaeche* abbrechen_ = nullptr;
  Schaltflaeche* bestaetigen_ = nullptr;
  Textzeile* frage_ = nullptr;
  Textzeile* meldung_ = nullptr;
  QTimer* liestNoch_ = nullptr;
  QHBoxLayout* fuss_ = nullptr;  // the bottom row
};
