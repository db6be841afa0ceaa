// Decodes a file block by block through Tondatei::Leser (4096 frames, as the
// measurement and the conversion read) and prints the frames and the time.
// Usage: audio-dekodieren DATEI [WIEDERHOLUNGEN]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "ConverterKern/audio/Tondatei.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "Aufruf: %s DATEI [WIEDERHOLUNGEN]\n", argv[0]);
    return 2;
  }
  const int wiederholungen = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
  double bestes = 1e30;
  int64_t rahmen = 0;
  double summe = 0;
  try {
    for (int w = 0; w < wiederholungen; ++w) {
      const auto start = std::chrono::steady_clock::now();
      Tondatei::Leser l(argv[1], 4096);
      std::vector<std::vector<float>> in(size_t(l.kopf().kanalzahl), std::vector<float>(4096));
      rahmen = 0;
      for (int m; (m = l.lies(in, 4096)) > 0;) {
        rahmen += m;
        summe += in[0][0];  // keeps the work observable
      }
      const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      bestes = std::min(bestes, s);
      if (l.gestolpert()) std::fprintf(stderr, "Lesefehler\n");
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "✘ %s\n", e.what());
    return 1;
  }
  std::printf("%lld %.4f %g\n", static_cast<long long>(rahmen), bestes, summe * 0.0);
  return 0;
}
