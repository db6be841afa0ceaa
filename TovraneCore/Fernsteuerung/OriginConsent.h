#pragma once
// The user's decision, per web origin, whether a page may use the tuner's
// local endpoint. Decisions are kept in a JSON file and survive restarts; at
// most one question to the user is open at a time.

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
  // empty table; so does a file that cannot be read or decoded, but such a
  // file is moved aside (to "<name>.defekt", "<name>.defekt-2", ...) before
  // the first save instead of being overwritten.
  OriginConsent(std::string storeURL, double askTimeout, std::function<Zeit()> now);

  OriginConsent(const OriginConsent&) = delete;
  OriginConsent& operator=(const OriginConsent&) = delete;

  // Whether the user may be asked about this origin at all.
  static bool istFragbar(std::string_view origin);

  Outcome evaluate(const std::optional<std::string>& origin);
  // The open question's origin while it is younger than askTimeout.
  std::optional<std::string> pendingOrigin() const;
  // Records the user's answer about exactly `origin` and writes the file.
  void resolve(const std::string& origin, Decision decision);
  // Forgets the decision about `origin` and writes the file.
  void revoke(const std::string& origin);
  // Every decision, by ascending origin.
  std::vector<Entry> allEntries() const;

  const std::string& storeURL() const { return storeURL_; }
  double askTimeout() const { return askTimeout_; }

  // The store file's format: decoding (absent for anything that is not a JSON
  // array of complete entries) and encoding (sorted by origin, pretty-printed;
  // absent when a time stamp cannot be written).
  static std::optional<std::vector<Entry>> eintraegeAus(std::span<const std::uint8_t> bytes);
  static std::optional<std::string> dateiText(std::vector<Entry> eintraege);

 private:
  void speichere();

  const std::string storeURL_;
  const double askTimeout_;
  const std::function<Zeit()> now_;

  mutable std::mutex lock_;
  std::map<std::string, Entry> entries_;
  std::optional<std::pair<std::string, Zeit>> pending_;
  std::uint64_t stand_ = 0;  // counts changes of entries_

  // Saves run one at a time and always write the newest table, so an older
  // copy can never land after a newer one.
  std::mutex speicherSchloss_;
  std::uint64_t gespeicherterStand_ = 0;
  bool dateiDefekt_ = false;  // the file found at start must be moved aside first
};

std::string_view rawValue(OriginConsent::Decision d);
std::optional<OriginConsent::Decision> decisionAus(std::string_view rawValue);
