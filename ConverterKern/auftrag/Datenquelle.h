#pragma once
// File access of the job code: folder listings and file contents go through
// the small interface Datenquelle, so that the scan is written against an
// interface rather than against the file system. LokalerOrdner is the one
// implementation, over the local file system.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// One directory entry as a listing yields it.
struct Eintrag {
  std::string name;   // last path component, as the listing gives it
  std::string pfad;   // listed folder joined with name
  bool istOrdner = false;  // after following symbolic links
  std::optional<int64_t> groesse;  // bytes, from the entry's own attributes
  std::optional<std::chrono::system_clock::time_point> geaendert;  // entry's own modification time

  Eintrag() = default;
  Eintrag(std::string name, std::string pfad, bool istOrdner, std::optional<int64_t> groesse,
          std::optional<std::chrono::system_clock::time_point> geaendert)
      : name(std::move(name)), pfad(std::move(pfad)), istOrdner(istOrdner), groesse(groesse), geaendert(geaendert) {}

  // The extension, lower-cased: the last of the non-empty pieces between
  // dots, when there are at least two ("Lied.FLAC" -> "flac", ".flac",
  // "README" and "Lied." -> "").
  std::string endung() const;

  bool operator==(const Eintrag&) const = default;
};

template <>
struct std::hash<Eintrag> {
  std::size_t operator()(const Eintrag& e) const noexcept;
};

// The file-access interface. Every operation may throw.
class Datenquelle {
 public:
  virtual ~Datenquelle() = default;
  // The visible entries of one folder (not recursive).
  virtual std::vector<Eintrag> ordnerInhalt(const std::string& ordner) const = 0;
  // Bytes of the file from offset `von` up to, not including, `bis`.
  virtual std::vector<uint8_t> bereich(const std::string& pfad, int64_t von, int64_t bis) const = 0;
  // All bytes of the file.
  virtual std::vector<uint8_t> ganz(const std::string& pfad) const = 0;
  // Replaces the file by `daten` through a temporary file beside it.
  virtual void schreibe(const std::string& pfad, const std::vector<uint8_t>& daten) const = 0;
};

// The local file system. No state: copies are interchangeable and may be used
// from any number of threads at once.
class LokalerOrdner final : public Datenquelle {
 public:
  // Listing and opening errors; what() is the German description.
  class Fehler : public std::runtime_error {
   public:
    enum class Fall { nichtLesbar, keinOrdner };
    // "Nicht lesbar: " + path
    static Fehler nichtLesbar(const std::string& pfad);
    // "Kein Ordner: " + path
    static Fehler keinOrdner(const std::string& pfad);
    Fall fall() const { return fall_; }
    const std::string& pfad() const { return pfad_; }
    std::string beschreibung() const { return what(); }

   private:
    Fehler(Fall fall, std::string pfad, const std::string& text);
    Fall fall_;
    std::string pfad_;
  };

  LokalerOrdner() = default;

  // Missing path: Fehler::nichtLesbar; not a folder: Fehler::keinOrdner; a
  // listing that fails otherwise (permissions): std::system_error with the
  // system's error code. Names beginning with "." are left out; entries come
  // in file-browser order (case does not decide, digit runs by value).
  std::vector<Eintrag> ordnerInhalt(const std::string& ordner) const override;
  // Unopenable file: Fehler::nichtLesbar; read errors: std::system_error.
  std::vector<uint8_t> bereich(const std::string& pfad, int64_t von, int64_t bis) const override;
  // Unopenable file: Fehler::nichtLesbar; read errors: std::system_error.
  std::vector<uint8_t> ganz(const std::string& pfad) const override;
  // Writes "." + name + ".teil" beside the target, then renames it over the
  // target; std::system_error on failure (the temporary file is then removed).
  void schreibe(const std::string& pfad, const std::vector<uint8_t>& daten) const override;
};

namespace Datenquellen {
// The file-browser order of two names: negative, 0 or positive. Letters
// compare without regard to case first, digit runs by their numeric value
// (Track 2 before Track 10), following the process locale.
int vergleicheWieDateibrowser(const std::string& a, const std::string& b);
}  // namespace Datenquellen
