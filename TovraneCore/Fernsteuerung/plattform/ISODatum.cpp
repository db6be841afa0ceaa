/*
 * Converts between whole UTC seconds and ISO 8601 text of fixed width. Both directions enforce the
 * same range of years, so a time that `aus` accepts can be written by `text`, which puts it in the
 * Z form. Reading checks the shape by position, then the field ranges, then whether the day
 * exists, and subtracts the offset last.
 */
#include "TovraneCore/Fernsteuerung/plattform/ISODatum.h"

#include <ctime>
#include <cstdio>

namespace Fernsteuerung::ISODatum {

namespace {

// Seconds since 1970 of 0000-01-01 and of 10000-01-01.
constexpr std::int64_t fruehestens = -62167219200;
// Exclusive: the last second allowed is 253402300799, 9999-12-31T23:59:59Z.
constexpr std::int64_t spaetestens = 253402300800;

// Does not check the length itself; the caller must make sure that von + anzahl lies within the
// text.
bool ziffern(std::string_view t, size_t von, size_t anzahl, int& wert) {
  wert = 0;
  for (size_t i = von; i < von + anzahl; ++i) {
    if (t[i] < '0' || t[i] > '9') return false;
    wert = wert * 10 + (t[i] - '0');
  }
  return true;
}

}  // namespace

std::optional<std::string> text(Sekunden zeit) {
  const std::int64_t s = zeit.time_since_epoch().count();
  // Tested before formatting, so the year always fills exactly four digits.
  if (s < fruehestens || s >= spaetestens) return std::nullopt;
  const std::time_t t = static_cast<std::time_t>(s);
  std::tm tm{};
  if (!gmtime_r(&t, &tm)) return std::nullopt;
  char puffer[64];
  std::snprintf(puffer, sizeof puffer, "%04d-%02d-%02dT%02d:%02d:%02dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return std::string(puffer);
}

std::optional<Sekunden> aus(std::string_view t) {
  // 19 characters of date and time plus "Z" or a six-character offset. The fixed positions read
  // below rely on this test.
  if (t.size() != 20 && t.size() != 25) return std::nullopt;
  int jahr, monat, tag, stunde, minute, sekunde;
  if (!ziffern(t, 0, 4, jahr) || t[4] != '-' || !ziffern(t, 5, 2, monat) || t[7] != '-' ||
      !ziffern(t, 8, 2, tag) || t[10] != 'T' || !ziffern(t, 11, 2, stunde) || t[13] != ':' ||
      !ziffern(t, 14, 2, minute) || t[16] != ':' || !ziffern(t, 17, 2, sekunde))
    return std::nullopt;
  std::int64_t versatz = 0;
  if (t.size() == 20) {
    if (t[19] != 'Z') return std::nullopt;
  } else {
    int vs, vm;
    if ((t[19] != '+' && t[19] != '-') || !ziffern(t, 20, 2, vs) || t[22] != ':' || !ziffern(t, 23, 2, vm) ||
        vs > 23 || vm > 59)
      return std::nullopt;
    // The offset is how far local time is ahead of UTC, hence the later subtraction:
    // 10:00:00+02:00 gives 7200 and becomes 08:00:00Z.
    versatz = (vs * 3600 + vm * 60) * (t[19] == '-' ? -1 : 1);
  }
  // Day 31 passes for every month at this point; a leap second written as 60 is refused.
  if (monat < 1 || monat > 12 || tag < 1 || tag > 31 || stunde > 23 || minute > 59 || sekunde > 59)
    return std::nullopt;
  std::tm tm{};
  tm.tm_year = jahr - 1900;
  tm.tm_mon = monat - 1;
  tm.tm_mday = tag;
  tm.tm_hour = stunde;
  tm.tm_min = minute;
  tm.tm_sec = sekunde;
  const std::time_t s = timegm(&tm);
  // timegm normalises 31 April into 1 May: such a date does not exist.
  std::tm zurueck{};
  if (!gmtime_r(&s, &zurueck) || zurueck.tm_mday != tag || zurueck.tm_mon != monat - 1) return std::nullopt;
  const std::int64_t sekunden = static_cast<std::int64_t>(s) - versatz;
  // An offset can carry 0000-01-01 or 9999-12-31 into a year that the UTC
  // form cannot write.
  if (sekunden < fruehestens || sekunden >= spaetestens) return std::nullopt;
  return Sekunden(std::chrono::seconds(sekunden));
}

}  // namespace Fernsteuerung::ISODatum
