/*
 * Converts files from a folder repeatedly and judges the process by its memory readings. Each
 * round links a file into a throwaway folder, decides it there, converts it, takes a reading and
 * empties the folder again. The readings after each conversion are the shared thread: their number
 * drives the loop and numbers the links, their maximum gives the peak and their two halves the
 * trend. The verdict is computed apart from the run, from plain numbers, and supplies both the
 * closing lines and the exit code.
 */
#include "QuenlarConverter/kommandozeile/Speicherprobe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/printf.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "ConverterKern/auftrag/Auftrag.h"
#include "ConverterKern/lauf/AuftragEntscheidung.h"
#include "ConverterKern/lauf/AuftragLauf.h"
#include "QuenlarConverter/gemeinsam/Programmtexte.h"
#include "QuenlarConverter/kommandozeile/Ausgabe.h"
#include "ConverterKern/auftrag/Datenquelle.h"
#include "QuenlarConverter/kommandozeile/plattform/Speicherstand.h"
#include "QuenlarConverter/kommandozeile/plattform/Wegwerfordner.h"
#include "ConverterKern/allgemein/Schrift.h"

namespace Speicherprobe {

namespace fs = std::filesystem;

// For 100, 110, 120, 130, 140 the split is at 2: the first mean is 105, the second 130, so an odd
// value out belongs to the second half. With a single value the first mean stays 0 and the second
// is that value; urteil turns such a run away before it looks at the trend.
Haelften haelften(const std::vector<double>& nachher) {
  Haelften h;
  const size_t m = nachher.size();
  const size_t halb = m / 2;
  if (m >= 2) {
    double s = 0;
    for (size_t i = 0; i < halb; ++i) s += nachher[i];
    h.erste = s / static_cast<double>(halb);
  }
  if (m > 0) {
    double s = 0;
    for (size_t i = halb; i < m; ++i) s += nachher[i];
    h.zweite = s / static_cast<double>(m - halb);
  }
  return h;
}

Urteil urteil(double spitze, double trend, size_t umgerechnet, bool ohneWert) {
  Urteil u;
  // The two cases without a basis come first, since the figures passed in mean nothing then. After
  // them both limits are checked independently, so one run can report two failures. The
  // comparisons are strict: a peak of exactly 300 still passes.
  if (ohneWert) {
    u.zeilen.push_back(QuenlarConverter::lok("speicher.ohneWert"));
    u.code = 2;
    return u;
  }
  if (umgerechnet < 2) {
    u.zeilen.push_back(QuenlarConverter::lok("speicher.zuWenige"));
    u.code = 2;
    return u;
  }
  if (spitze > spitzeHoechstens) {
    u.zeilen.push_back(QuenlarConverter::lok("speicher.spitzeVerfehlt", spitze));
    u.code = 1;
  } else {
    u.zeilen.push_back(QuenlarConverter::lok("speicher.spitzeGut"));
  }
  if (trend > wachstumHoechstens) {
    u.zeilen.push_back(QuenlarConverter::lok("speicher.waechst", trend));
    u.code = 1;
  } else {
    u.zeilen.push_back(QuenlarConverter::lok("speicher.waechstNicht"));
  }
  return u;
}

namespace {

// Removes what the conversions left in the working folder (results,
// intermediates); only this run writes there.
void leere(const std::string& ordner) {
  std::error_code ec;
  // An error of the iteration itself ends the loop, whereas a failed removal goes into ec2 and the
  // remaining entries are still tried.
  for (fs::directory_iterator it(ordner, ec), ende; !ec && it != ende; it.increment(ec)) {
    std::error_code ec2;
    fs::remove_all(it->path(), ec2);
  }
}

bool kopiere(const std::string& von, const std::string& nach) {
  std::error_code ec;
  // With copy_options::none an existing target is an error, so nothing gets overwritten.
  return fs::copy_file(von, nach, fs::copy_options::none, ec) && !ec;
}

double groesseMB(const std::string& pfad) {
  struct stat st {};
  // A file that cannot be queried counts as 0 MB and so never raises the largest size.
  if (::stat(pfad.c_str(), &st) != 0) return 0;
  return static_cast<double>(st.st_size) / 1048576.0;
}

std::string mb(double wert) { return fmt::sprintf("%.1f", wert) + " MB"; }

}  // namespace

int lauf(const std::string& ordner, long long anzahl) {
  using Ausgabe::ausZeile;
  std::vector<Eintrag> eintraege;
  try {
    eintraege = Auftrag::sammle(ordner, LokalerOrdner());
  } catch (const std::exception&) {
    // A scan that throws is treated like an empty folder: both end in the message below with code
    // 2.
    eintraege.clear();
  }
  if (eintraege.empty()) {
    Ausgabe::fehler(QuenlarConverter::lok("speicher.keineDateien", Schrift::sichtbar(ordner)));
    return 2;
  }
  // Its own folder, gone however the run ends (also on Ctrl-C or SIGTERM;
  // a killed run's by the next start).
  const Wegwerfordner arbeit("quenlar-speicherprobe-");
  if (arbeit.pfad().empty()) {
    Ausgabe::fehlerZeile(QuenlarConverter::lok("speicher.keinArbeitsordner"));
    return 2;
  }
  const Auftrag::Einstellungen einstellungen(432.0, 1.0, {}, std::nullopt, std::nullopt);

  bool ohneWert = false;
  auto stand = [&] {
    const double w = Speicherstand::residentAnonymMB();
    // A negative figure means there was no reading. The flag is never reset, so one missing
    // reading anywhere in the run makes the verdict 2.
    if (w < 0) ohneWert = true;
    return w;
  };

  // Taken before the first conversion; it is also the starting value of the peak further down.
  const double ruhe = stand();
  ausZeile(QuenlarConverter::lok("speicher.ruhe", mb(ruhe)));
  ausZeile("");
  ausZeile(QuenlarConverter::lok("speicher.kopf"));
  std::string regel = "  ";
  for (int i = 0; i < 65; ++i) regel += "─";
  ausZeile(regel);

  std::vector<double> nachher;
  std::vector<std::string> uebergangen;
  double groessteQuelle = 0;
  // Files are reused in turn until enough are converted: with 3 files and 10 wanted the order is
  // 0, 1, 2, 0 and so on. The cap, here 60 attempts, ends the loop when too few of them can be
  // converted.
  const long long versucheHoechstens = 20 * static_cast<long long>(eintraege.size());
  for (long long a = 0; static_cast<long long>(nachher.size()) < anzahl; ++a) {
    if (a + 1 > versucheHoechstens) break;
    const Eintrag& e = eintraege[static_cast<size_t>(a % static_cast<long long>(eintraege.size()))];
    const double vorher = stand();
    // The file is linked into the working folder first and decided there:
    // its result goes there, so a result already lying beside the original
    // (the folder was converted before) does not keep it from the probe.
    const size_t i = nachher.size();
    const std::string link = arbeit.pfad() + "/" + std::to_string(i) + "-" + e.name;
    // A hard link needs no second copy of the data but cannot cross file systems; the copy steps
    // in then.
    if (::link(e.pfad.c_str(), link.c_str()) != 0) kopiere(e.pfad, link);
    Eintrag verlinkt = e;
    verlinkt.pfad = link;
    Auftrag::Posten p = Auftrag::entscheide(verlinkt, einstellungen);
    const double gemessen = stand();
    if (p.absicht != Auftrag::Absicht::umrechnen) {
      if (uebergangen.size() < 5) {
        std::string t = Schrift::sichtbar(e.name) + ": " + Auftrag::rawValue(p.absicht);
        if (p.bemerkung) t += " (" + Schrift::sichtbar(*p.bemerkung) + ")";
        uebergangen.push_back(std::move(t));
      }
      // A skipped file does not advance i, so the next round may build the same link name again;
      // the folder has to be empty by then.
      leere(arbeit.pfad());
      continue;
    }
    (void)Auftrag::fuehreAus(p, einstellungen);
    // Read before the clean-up, and the size below is taken while the link still exists.
    const double fertig = stand();
    const double quelleMB = groesseMB(link);
    groessteQuelle = std::max(groessteQuelle, quelleMB);
    nachher.push_back(fertig);
    ausZeile("  " + fmt::sprintf("%3d  ", static_cast<long long>(i + 1)) + Ausgabe::spalte(Schrift::sichtbar(e.name), 28, 28) +
             fmt::sprintf("  %6.0f  %6.0f  %6.0f  %6.0f", quelleMB, vorher, gemessen, fertig));
    ::unlink(link.c_str());
    leere(arbeit.pfad());
  }
  ausZeile(regel);
  ausZeile(QuenlarConverter::lok("speicher.inMB"));
  ausZeile("");
  if (!uebergangen.empty()) {
    ausZeile(QuenlarConverter::lok("speicher.uebergangen"));
    for (const auto& t : uebergangen) ausZeile("  · " + t);
    ausZeile("");
  }

  const size_t m = nachher.size();
  // Only the baseline and the readings after conversions enter the peak; vorher and gemessen
  // appear in the table alone.
  double spitze = ruhe;
  for (double w : nachher) spitze = std::max(spitze, w);
  const double ersteDatei = m > 0 ? nachher.front() : 0.0;
  const Haelften h = haelften(nachher);
  // Positive when the later conversions left more memory in use: halves of 105 and 130 give 25,
  // which is within the limit of 30.
  const double trend = h.zweite - h.erste;
  ausZeile(QuenlarConverter::lok("speicher.umgerechnet", static_cast<long long>(m)));
  ausZeile(QuenlarConverter::lok("speicher.groesste", mb(groessteQuelle)));
  ausZeile(QuenlarConverter::lok("speicher.spitze", mb(spitze)));
  ausZeile(QuenlarConverter::lok("speicher.ersteDatei", mb(ersteDatei)));
  ausZeile(QuenlarConverter::lok("speicher.ersteHaelfte", mb(h.erste)));
  ausZeile(QuenlarConverter::lok("speicher.zweiteHaelfte", mb(h.zweite)));
  ausZeile(QuenlarConverter::lok("speicher.trend", mb(trend)));
  ausZeile("");

  const Urteil u = urteil(spitze, trend, m, ohneWert);
  for (const auto& z : u.zeilen) ausZeile(z);
  return u.code;
}

}  // namespace Speicherprobe
