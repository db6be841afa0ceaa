#include "TovraneCore/Fernsteuerung/Vertretung.h"

#include <gtest/gtest.h>

namespace {

using Zeit = Vertretung::Zeit;
using Verfall = Vertretung::Verfall;
const Zeit t0 = Zeit(std::chrono::seconds(1740816930));

Zeit nach(double s) {
  return t0 + std::chrono::duration_cast<Zeit::duration>(std::chrono::duration<double>(s));
}

Stimmungsbefehl aus(std::optional<std::string> vertreten, std::optional<bool> gewuenscht = std::nullopt) {
  Stimmungsbefehl b;
  b.an = false;
  b.vertreten = std::move(vertreten);
  b.gewuenscht = gewuenscht;
  return b;
}

TEST(FernsteuerungVertretung, Anfangswert) {
  Vertretung v;
  EXPECT_EQ(v.von, std::nullopt);
  EXPECT_TRUE(v.gewuenscht);
  EXPECT_FALSE(v.pruefe(t0));
  EXPECT_EQ(v.verfall(t0), Verfall::nichts);
  EXPECT_EQ(v, Vertretung());
  EXPECT_EQ(Vertretung::frist, 60.0);
}

TEST(FernsteuerungVertretung, FristIstStreng) {
  struct {
    double stille;
    bool wunsch;
    Verfall erwartet;
  } faelle[] = {
      {60.0, false, Verfall::nichts},
      {60.001, false, Verfall::aus},
      {61, false, Verfall::aus},
      {61, true, Verfall::wiederAn},
      {59, true, Verfall::nichts},
      {-5, true, Verfall::nichts},  // a clock that went back
      {1e9, true, Verfall::wiederAn},
  };
  for (const auto& f : faelle) {
    Vertretung v;
    v.nimm(aus("Spieler"), t0);
    ASSERT_EQ(v.von, "Spieler");
    EXPECT_TRUE(v.gewuenscht);  // no wish given, none active before
    v.wunsch(f.wunsch);
    EXPECT_EQ(v.verfall(nach(f.stille)), f.erwartet) << f.stille;
    EXPECT_EQ(v.von.has_value(), f.erwartet == Verfall::nichts) << f.stille;
  }
}

TEST(FernsteuerungVertretung, Befehle) {
  Vertretung v;
  v.nimm(aus("Spieler", false), t0);
  EXPECT_FALSE(v.gewuenscht);
  // A second switch-off without a wish keeps the wish of the running hand-over.
  v.nimm(aus("Anderer"), nach(10));
  EXPECT_EQ(v.von, "Anderer");
  EXPECT_FALSE(v.gewuenscht);
  EXPECT_EQ(v.verfall(nach(70)), Verfall::nichts);  // renewed at 10 s
  // A command without `an` (only a preset) is a sign of life.
  Stimmungsbefehl preset;
  preset.preset = "432";
  v.nimm(preset, nach(50));
  EXPECT_EQ(v.verfall(nach(110)), Verfall::nichts);
  EXPECT_EQ(v.verfall(nach(110.5)), Verfall::aus);
  EXPECT_EQ(v.von, std::nullopt);

  // Without an active hand-over, a command without `an` changes nothing.
  Vertretung leer;
  leer.nimm(preset, t0);
  EXPECT_EQ(leer, Vertretung());

  // A plain switch-off names no program and starts no hand-over; the wish
  // goes back to "on".
  Vertretung schlicht;
  schlicht.nimm(aus("X", false), t0);
  schlicht.nimm(aus(std::nullopt), nach(1));
  EXPECT_EQ(schlicht.von, std::nullopt);
  EXPECT_FALSE(schlicht.gewuenscht);  // a hand-over was active: the wish stays
  schlicht.nimm(aus(std::nullopt), nach(2));
  EXPECT_TRUE(schlicht.gewuenscht);   // none active: back to true

  // Switching on ends the hand-over and keeps the wish.
  Vertretung ein;
  ein.nimm(aus("X", false), t0);
  Stimmungsbefehl an;
  an.an = true;
  ein.nimm(an, nach(1));
  EXPECT_EQ(ein.von, std::nullopt);
  EXPECT_FALSE(ein.gewuenscht);
  EXPECT_EQ(ein.verfall(nach(1000)), Verfall::nichts);
}

TEST(FernsteuerungVertretung, WunschUndLebenszeichen) {
  Vertretung v;
  v.wunsch(false);  // no hand-over: nothing changes
  EXPECT_TRUE(v.gewuenscht);
  v.programmHatGefragt(t0);
  EXPECT_EQ(v, Vertretung());

  v.nimm(aus("Spieler"), t0);
  v.programmHatGefragt(nach(50));
  EXPECT_EQ(v.verfall(nach(100)), Verfall::nichts);
  EXPECT_FALSE(v.pruefe(nach(110)));
  EXPECT_TRUE(v.pruefe(nach(110.001)));
  EXPECT_EQ(v.von, std::nullopt);
  EXPECT_FALSE(v.pruefe(nach(500)));

  v.nimm(aus("Spieler"), t0);
  v.eingeschaltet();
  EXPECT_EQ(v.von, std::nullopt);
  EXPECT_EQ(v.verfall(nach(1000)), Verfall::nichts);
}

}  // namespace
