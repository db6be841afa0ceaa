// Who gets which task in the album-by-album run, told by the plan alone (no
// file is touched): workers that would idle begin units side by side, the
// bytes of the kept signals bound how many are begun, and an album's results
// are handed out together once its whole pass is done, ahead of the
// stretches still to begin.
#include "ConverterKern/lauf/Albenplan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Auftrag;
using Art = Albenplan::Aufgabe::Art;

// A job of `dateien` items to convert and the units over it, each a list of
// indices (the pass and the results alike).
struct Plan {
  std::vector<Posten> posten;
  std::vector<Albenplan::Einheit> einheiten;
};

Plan plan(size_t dateien, const std::vector<std::vector<size_t>>& einheiten) {
  Plan p;
  for (size_t i = 0; i < dateien; ++i)
    p.posten.push_back(
        Posten{.pfad = "/M/" + std::to_string(i) + ".flac", .name = std::to_string(i), .absicht = Absicht::umrechnen});
  for (const std::vector<size_t>& e : einheiten) p.einheiten.push_back({.pass = e, .schreiben = e, .frueher = {}});
  return p;
}

// A task as "<art> <unit>" ("nehmen 0") or "<art> <unit>/<file>"
// ("dehnen 0/1"); "warten" when there is none yet, "ende" at the end.
std::string zug(Albenplan& a, uint64_t behalten = 0) {
  const Albenplan::Zug z = a.naechste(false, behalten);
  if (z.art == Albenplan::Zug::Art::warten) return "warten";
  if (z.art == Albenplan::Zug::Art::ende) return "ende";
  const Albenplan::Aufgabe& t = z.aufgabe;
  switch (t.art) {
    case Art::nehmen: return "nehmen " + std::to_string(t.einheit);
    case Art::dehnen: return "dehnen " + std::to_string(t.einheit) + "/" + std::to_string(t.index);
    case Art::schreiben: return "schreiben " + std::to_string(t.einheit) + "/" + std::to_string(t.index);
  }
  return "?";
}

TEST(Albenplan, EinzelneDateienLaufenNebeneinander) {
  // Three files without album, three workers: each begins a unit of its own
  // at once, and each stretches and writes its own.
  Plan p = plan(3, {{0}, {1}, {2}});
  Albenplan a(p.posten, p.posten, p.einheiten);
  EXPECT_EQ(zug(a), "nehmen 0");
  EXPECT_EQ(zug(a), "nehmen 1");
  EXPECT_EQ(zug(a), "nehmen 2");
  for (size_t u = 0; u < 3; ++u) a.genommen(u, {});
  EXPECT_EQ(zug(a), "dehnen 0/0");
  EXPECT_EQ(zug(a), "dehnen 1/1");
  EXPECT_EQ(zug(a), "dehnen 2/2");
  for (size_t u = 0; u < 3; ++u) EXPECT_EQ(a.gedehnt(u, u, 0.5f, false), static_cast<int>(u) + 1);
  for (size_t u = 0; u < 3; ++u) {
    const Albenplan::Zug z = a.naechste(false, 0);
    ASSERT_EQ(z.art, Albenplan::Zug::Art::aufgabe);
    EXPECT_EQ(z.aufgabe.art, Art::schreiben);
    EXPECT_EQ(z.aufgabe.einheit, u);
    EXPECT_TRUE(z.aufgabe.ausSignalen);
    EXPECT_FLOAT_EQ(z.aufgabe.gain.value_or(0), 1.0f);
  }
  for (size_t u = 0; u < 3; ++u) {
    EXPECT_EQ(a.speichere(u, p.posten[u]), static_cast<int>(u) + 1);
    a.geschrieben(u, u, false);
  }
  EXPECT_EQ(zug(a), "ende");
}

TEST(Albenplan, DieBytesDerSignaleBegrenzenDenBeginn) {
  Plan p = plan(3, {{0}, {1}, {2}});
  Albenplan a(p.posten, p.posten, p.einheiten, 100);
  // The first unit is always begun, whatever the signals take.
  EXPECT_EQ(zug(a, 500), "nehmen 0");
  a.genommen(0, {});
  EXPECT_EQ(zug(a, 500), "dehnen 0/0");
  // The first unit holds signals: no further one is begun while the run
  // keeps 100 bytes or more ...
  EXPECT_EQ(zug(a, 100), "warten");
  // ... and one is once they take less.
  EXPECT_EQ(zug(a, 99), "nehmen 1");
  a.genommen(1, {});
  EXPECT_EQ(zug(a, 99), "dehnen 1/1");
  EXPECT_EQ(zug(a, 150), "warten");
  // The first unit is written: its result first, then the bound holds on.
  a.gedehnt(0, 0, 0.5f, false);
  EXPECT_EQ(zug(a, 150), "schreiben 0/0");
  EXPECT_EQ(zug(a, 150), "warten");
  a.speichere(0, p.posten[0]);
  a.geschrieben(0, 0, false);
  EXPECT_EQ(zug(a, 60), "nehmen 2");
}

TEST(Albenplan, EinAlbumWirdZusammenGeschrieben) {
  // An album of three tracks and a single file, two workers.
  Plan p = plan(4, {{0, 1, 2}, {3}});
  Albenplan a(p.posten, p.posten, p.einheiten);
  EXPECT_EQ(zug(a), "nehmen 0");
  a.genommen(0, {});
  EXPECT_EQ(zug(a), "dehnen 0/0");
  EXPECT_EQ(zug(a), "dehnen 0/1");
  a.gedehnt(0, 0, 0.5f, false);
  EXPECT_EQ(zug(a), "dehnen 0/2");
  // Nothing else of the album: the single file is begun and stretched.
  EXPECT_EQ(zug(a), "nehmen 1");
  a.genommen(1, {});
  EXPECT_EQ(zug(a), "dehnen 1/3");
  a.gedehnt(0, 1, 1.2f, false);
  // Two tracks stretched, the third in work: no result of the album yet,
  // its gain needs the third track's peak.
  a.gedehnt(1, 3, 0.4f, false);
  EXPECT_EQ(zug(a), "schreiben 1/3");
  a.gedehnt(0, 2, 0.9f, false);
  // Now the album's three results, with the gain of its largest peak.
  for (size_t i = 0; i < 3; ++i) {
    const Albenplan::Zug z = a.naechste(false, 0);
    ASSERT_EQ(z.art, Albenplan::Zug::Art::aufgabe);
    EXPECT_EQ(z.aufgabe.art, Art::schreiben);
    EXPECT_EQ(z.aufgabe.index, i);
    EXPECT_FLOAT_EQ(z.aufgabe.gain.value_or(0), 0.999f / 1.2f);
  }
}

}  // namespace
