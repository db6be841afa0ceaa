/*
 * Keeps one process-wide map from number to path behind a mutex; notes are added and erased
 * singly, while the clean-up takes them all before deleting files.
 */
#include "ConverterKern/lauf/Zwischenregister.h"

#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>

namespace Auftrag::Zwischenregister {

namespace {

struct Register {
  std::mutex schloss;
  // Starts at 1, which leaves 0 free to mean "no note" in vergiss.
  Nummer naechste = 1;
  std::map<Nummer, std::string> pfade;
};

// Never destroyed: workers may still take notes off while the process ends.
Register& reg() {
  static Register* r = new Register();
  return *r;
}

}  // namespace

Nummer melde(const std::string& pfad) {
  Register& r = reg();
  std::lock_guard<std::mutex> halt(r.schloss);
  const Nummer n = r.naechste++;
  r.pfade.emplace(n, pfad);
  return n;
}

void vergiss(Nummer nummer) {
  if (nummer == 0) return;
  Register& r = reg();
  std::lock_guard<std::mutex> halt(r.schloss);
  r.pfade.erase(nummer);
}

int raeumeAuf() {
  std::map<Nummer, std::string> weg;
  {
    Register& r = reg();
    std::lock_guard<std::mutex> halt(r.schloss);
    // Emptying the map in one swap lets the slow file calls below run without the lock.
    weg.swap(r.pfade);
  }
  int entfernt = 0;
  for (const auto& [nummer, pfad] : weg) {
    struct stat st {};
    // lstat does not follow links, so a link is judged itself and skipped.
    if (::lstat(pfad.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (::unlink(pfad.c_str()) == 0) ++entfernt;
  }
  return entfernt;
}

std::vector<std::string> gemeldet() {
  Register& r = reg();
  std::lock_guard<std::mutex> halt(r.schloss);
  std::vector<std::string> aus;
  aus.reserve(r.pfade.size());
  // Numbers are handed out rising, so key order is the order of noting.
  for (const auto& [nummer, pfad] : r.pfade) aus.push_back(pfad);
  return aus;
}

}  // namespace Auftrag::Zwischenregister
