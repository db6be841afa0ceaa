#pragma once
// The user's decision, per web origin, whether a page may use the tuner's
// local endpoint. Decisions are kept in a JSON file and survive restarts; at
// most one question to the user is open at a time. Several stores (tuner
// processes) may share one file: each save merges this store's changes into
// what is on disk, under a lock of the file's folder.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class OriginConsent {
 public:
  using Zeit = std::chrono::system_clock::time_point;
  // When a decision was taken: whole seconds in 64 bits, so a stored date of
  // any year 0000 to 9999 loads.
  using Datum = std::chrono::sys_seconds;

  enum class Decision { allowed, denied };

  struct Entry {
    std::string origin;
    Decision decision = Decision::denied;
    Datum decidedAt{};
    bool operator==(const Entry&) const = default;
  };

  // What became of an answer or a revocation.
  enum class Sicherung {
    gespeichert,    // in the table and in the file
    nurImSpeicher,  // in the table for this run; the file could not be written,
                    // the next save tries again
    abgewiesen,     // not an origin that can be asked about: nothing changed
  };

  struct Outcome {
    enum class Fall { refuseAndAsk, allow, refuse };
    Fall fall = Fall::refuse;
    std::string origin;  // with `refuseAndAsk`: the origin now asked about

    static Outcome refuseAndAsk(std::string o) { return {Fall::refuseAndAsk, std::move(o)}; }
    static Outcome allow() { return {Fall::allow, {}}; }
    static Outcome refuse() { return {Fall::refuse, {}}; }
    std::string beschreibung() const;
    bool operator==(const Outcome&) const = default;
  };

  // Loads the decisions from `storeURL` (a file path). A missing file gives an
  // empty table; so does a file that cannot be decoded, which the next save
  // moves aside (to "<name>.defekt", "<name>.defekt-2", ...) instead of
  // overwriting it; and so does a file that is there but cannot be read (no
  // right to it, as with one a run under another user left): that one is
  // reported (dateiProblem) and never moved aside nor overwritten, so every
  // save answers nurImSpeicher until it can be read again.
  OriginConsent(std::string storeURL, double askTimeout, std::function<Zeit()> now);

  OriginConsent(const OriginConsent&) = delete;
  OriginConsent& operator=(const OriginConsent&) = delete;

  // Whether the user may be asked about this origin at all.
  static bool istFragbar(std::string_view origin);

  // A question is young from its asking until askTimeout later; one dated
  // after the clock's present (the clock was set back) counts as expired.
  Outcome evaluate(const std::optional<std::string>& origin);
  // The open question's origin while it is young.
  std::optional<std::string> pendingOrigin() const;
  // Records the user's answer about exactly `origin` and writes the file.
  // Only origins that can be asked about are recorded.
  [[nodiscard]] Sicherung resolve(const std::string& origin, Decision decision);
  // Forgets the decision about `origin` and writes the file. An origin that
  // cannot be asked about is refused, unless the file brought an entry for it.
  [[nodiscard]] Sicherung revoke(const std::string& origin);
  // Every decision, by ascending origin. A save takes up the decisions other
  // stores wrote to the file meanwhile.
  std::vector<Entry> allEntries() const;

  // Why the file's decisions are not in use: a German sentence naming the
  // file and the reason, as long as the file is there but cannot be read;
  // absent otherwise. Set by loading and by every save.
  std::optional<std::string> dateiProblem() const;

  // How long a save waits for the lock of the store's folder before it
  // gives up, as on a full disk (nurImSpeicher).
  static constexpr std::chrono::milliseconds sperreHoechstens{3000};

  const std::string& storeURL() const { return storeURL_; }
  double askTimeout() const { return askTimeout_; }

  // The store file's format: decoding (absent for anything that is not a JSON
  // array of complete entries) and encoding (sorted by origin, pretty-printed;
  // absent when a time stamp cannot be written).
  static std::optional<std::vector<Entry>> eintraegeAus(std::span<const std::uint8_t> bytes);
  static std::optional<std::string> dateiText(std::vector<Entry> eintraege);

 private:
  using Tabelle = std::map<std::string, Entry>;

  bool jung(Zeit seit, Zeit jetzt) const;
  // Writes every change not yet in the file; the stand the file has now.
  std::uint64_t speichere();

  const std::string storeURL_;
  const double askTimeout_;
  const std::function<Zeit()> now_;

  mutable std::mutex lock_;
  Tabelle entries_;
  std::optional<std::pair<std::string, Zeit>> pending_;
  // The changes of this store not yet in the file, by origin (absent: the
  // entry is removed); a failed save leaves them for the next one.
  std::map<std::string, std::optional<Entry>> offen_;
  std::uint64_t stand_ = 0;  // counts changes of entries_
  std::optional<std::string> dateiProblem_;

  // Saves run one at a time and always write every open change, so an older
  // table can never land after a newer one.
  std::mutex speicherSchloss_;
  std::uint64_t gespeicherterStand_ = 0;  // every change up to it is in the file
};

std::string_view rawValue(OriginConsent::Decision d);
std::optional<OriginConsent::Decision> decisionAus(std::string_view rawValue);
