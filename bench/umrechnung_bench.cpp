// One streaming conversion, timed: umrechnung-bench QUELLE ZIEL FAKTOR [GAIN|messen]
// With a gain the single writing pass runs; with "messen" (the default) the
// measuring pass runs first. Prints wall-clock and CPU seconds, the peak
// resident memory and the conversion's figures on one line.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>

#include "ConverterKern/audio/Tondatei.h"
#include "ConverterKern/umrechnung/Umrechnung.h"
#include "bench/Bankzeit.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "Aufruf: %s QUELLE ZIEL FAKTOR [GAIN|messen]\n", argv[0]);
    return 2;
  }
  const std::string von = argv[1], nach = argv[2];
  const double faktor = std::strtod(argv[3], nullptr);
  std::optional<float> daempfung;
  if (argc > 4 && std::string(argv[4]) != "messen") daempfung = std::strtof(argv[4], nullptr);
  try {
    const auto format = Tondatei::formatVon(Tondatei::endungVon(nach));
    const auto t0 = std::chrono::steady_clock::now();
    const double c0 = cpuSekunden();
    const Umrechnung::Ergebnis e = Umrechnung::rechne(von, nach, faktor, daempfung, false, format);
    const double wand = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double cpu = cpuSekunden() - c0;
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    std::printf("%.3f %.3f %ld %lld %.4f %.4f %lld\n", wand, cpu, static_cast<long>(r.ru_maxrss),
                static_cast<long long>(Tondatei::kopf(nach).laenge), e.spitzeNachher, e.gedaempftUm,
                static_cast<long long>(e.begrenzt));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "✘ %s\n", e.what());
    return 1;
  }
  return 0;
}
