#include "TovraneCore/Fernsteuerung/OriginConsent.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "Testhilfe/Testhilfe.h"

namespace {

namespace fs = std::filesystem;
using Zeit = OriginConsent::Zeit;
using Datum = OriginConsent::Datum;
using Outcome = OriginConsent::Outcome;
using Decision = OriginConsent::Decision;
using Sicherung = OriginConsent::Sicherung;

// 2025-03-01T08:15:30Z
const Datum anfang = Datum(std::chrono::seconds(1740816930));

class FernsteuerungConsent : public ::testing::Test {
 protected:
  void SetUp() override {
    char muster[] = "/tmp/quenlar-consent-XXXXXX";
    ASSERT_NE(mkdtemp(muster), nullptr);
    ordner = muster;
    datei = (ordner / "tuner" / "consent.json").string();
  }
  void TearDown() override { fs::remove_all(ordner); }

  std::unique_ptr<OriginConsent> store(double timeout = 30) {
    return std::make_unique<OriginConsent>(datei, timeout, [this] { return jetzt; });
  }
  void schreibe(const std::string& inhalt) {
    fs::create_directories(fs::path(datei).parent_path());
    std::ofstream(datei, std::ios::binary) << inhalt;
  }
  std::string lies(const std::string& pfad) const {
    std::ifstream f(pfad, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  void vergeht(double sekunden) {
    jetzt += std::chrono::duration_cast<Zeit::duration>(std::chrono::duration<double>(sekunden));
  }

  fs::path ordner;
  std::string datei;
  Zeit jetzt = anfang;
};

TEST_F(FernsteuerungConsent, Fragbar) {
  struct {
    const char* origin;
    bool fragbar;
  } faelle[] = {
      {"https://example.org", true},
      {"http://localhost:3000", true},
      {"HTTPS://Example.ORG", true},
      {"https://[::1]:8080", true},
      {"https://192.168.0.1", true},
      {"https://xn--bcher-kva.example", true},  // a Unicode host as browsers send it
      {"https://xn--r8jz45g.xn--zckzah", true},
      {"http://a-b.c-d.example:65535", true},
      {"null", false},
      {"NULL", false},
      {"", false},
      {"https://", false},
      {"http://", false},
      {"https://example.org/", false},
      {"https://example.org/pfad", false},
      {"https://user@example.org", false},
      {"https://user:pw@example.org", false},
      {"https://exa mple.org", false},
      {"https://example.org?x", false},
      {"https://example.org#x", false},
      {"https://exa_mple.org", false},
      {"https://example.org\n", false},
      {"https://\xE2\x80\x8B" "example.org", false},  // zero-width space
      {"  https://example.org", false},
      {"ftp://example.org", false},
      {"file://", false},
      {"chrome-extension://abcdef", false},
      {"example.org", false},
      {"https:/example.org", false},
      {"https:example.org", false},
  };
  for (const auto& f : faelle) EXPECT_EQ(OriginConsent::istFragbar(f.origin), f.fragbar) << f.origin;
}

TEST_F(FernsteuerungConsent, DoppelgaengerNieFragbar) {
  // Origins a user could take for another one: only ASCII hosts are asked
  // about, and an invisible character anywhere refuses the origin.
  const char* faelle[] = {
      "https://tovrane.example\xE2\x80\x8D",              // zero-width joiner behind the host
      "https://tovr\xE2\x80\x8D" "ane.example",           // ... inside it
      "https://tovrane.example\xCC\xB8",                   // combining long solidus overlay
      "https://tovrane\xCC\xB5.example",                   // combining short stroke overlay
      "https://\xEF\xBD\x94\xEF\xBD\x8F\xEF\xBD\x96rane.example",  // fullwidth "tov"
      "https://tovrane\xEF\xBC\x8E" "example",            // fullwidth full stop
      "https://tovr\xC2\xAD" "ane.example",                // soft hyphen (a format character)
      "https://tovrane.example\xE2\x80\x8E",              // left-to-right mark
      "https://\xE2\x80\xAE" "elpmaxe.enarvot",           // right-to-left override
      "https://tovrane.example\xE2\x81\xA0",              // word joiner
      "\xEF\xBB\xBF" "https://tovrane.example",           // byte order mark in front
      "https\xE2\x80\x8B://tovrane.example",              // zero-width space in the scheme
      "https://\xE2\x84\xAA" "ovrane.example",            // Kelvin sign, lower-cases to "k"
      "https://t\xD0\xBEvrane.example",                    // Cyrillic o
      "https://b\xC3\xBC" "cher.example",                  // a Unicode host not sent as punycode
      "https://\xE4\xBE\x8B\xE3\x81\x88.\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88",
      "https://cafe\xCC\x81.example",                      // a letter with a combining accent
      "https://\xD9\xA1\xD9\xA2\xD9\xA3.example",      // Arabic-Indic digits
      "https://tovrane.example\xFF",                        // not UTF-8
  };
  for (const char* o : faelle) EXPECT_FALSE(OriginConsent::istFragbar(o)) << o;
  auto s = store();
  for (const char* o : faelle) EXPECT_EQ(s->evaluate(std::string(o)), Outcome::refuse()) << o;
  EXPECT_EQ(s->pendingOrigin(), std::nullopt);
  EXPECT_EQ(s->evaluate("https://tovrane.example"), Outcome::refuseAndAsk("https://tovrane.example"));
}

TEST_F(FernsteuerungConsent, DatenAllerJahreWerdenGeladen) {
  // Every year 0000 to 9999 loads, also beyond the nanosecond clock's
  // 1677-09-21 to 2262-04-11, and is written back as it was read.
  struct {
    const char* datum;
    const char* utc;        // as a save writes it
    std::int64_t sekunden;  // since 1970
  } faelle[] = {
      {"0000-01-01T00:00:00Z", "0000-01-01T00:00:00Z", -62167219200},
      {"0001-01-01T00:00:00Z", "0001-01-01T00:00:00Z", -62135596800},
      {"1677-01-01T00:00:00Z", "1677-01-01T00:00:00Z", -9246096000},
      {"1677-09-21T00:12:43Z", "1677-09-21T00:12:43Z", -9223372037},  // just outside the nanosecond clock
      {"1677-09-21T00:12:44Z", "1677-09-21T00:12:44Z", -9223372036},  // just inside it
      {"1970-01-01T00:00:00Z", "1970-01-01T00:00:00Z", 0},
      {"2262-04-11T23:47:16Z", "2262-04-11T23:47:16Z", 9223372036},   // just inside
      {"2262-04-11T23:47:17Z", "2262-04-11T23:47:17Z", 9223372037},   // just outside
      {"2262-12-31T23:59:59Z", "2262-12-31T23:59:59Z", 9246182399},
      {"9999-12-31T23:59:59Z", "9999-12-31T23:59:59Z", 253402300799},
      {"0000-02-29T12:00:00Z", "0000-02-29T12:00:00Z", -62162078400},  // year 0 is a leap year
      {"0001-01-01T01:00:00+01:00", "0001-01-01T00:00:00Z", -62135596800},
      {"9999-12-31T22:59:59-01:00", "9999-12-31T23:59:59Z", 253402300799},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.datum);
    const std::string eintrag = std::string(R"({"decidedAt":")") + f.datum +
                                R"(","decision":"allowed","origin":"https://a.example"})";
    schreibe("[" + eintrag + "," + R"({"decidedAt":"2025-03-01T08:15:30Z","decision":"denied",)" +
             R"("origin":"https://b.example"}])");
    auto s = store();
    auto alle = s->allEntries();
    ASSERT_EQ(alle.size(), 2u);  // the other entry is not lost either
    EXPECT_EQ(alle[0], (OriginConsent::Entry{"https://a.example", Decision::allowed,
                                              Datum(std::chrono::seconds(f.sekunden))}));
    EXPECT_EQ(alle[1].decidedAt, anfang);
    EXPECT_EQ(s->evaluate("https://a.example"), Outcome::allow());
    EXPECT_EQ(s->resolve("https://c.example", Decision::denied), Sicherung::gespeichert);
    EXPECT_NE(lies(datei).find(std::string("\"decidedAt\": \"") + f.utc + "\""), std::string::npos);
    EXPECT_FALSE(fs::exists(datei + ".defekt"));
    EXPECT_EQ(store()->allEntries(), s->allEntries());
  }
  // Dates whose UTC form leaves the four-digit years cannot be written back:
  // they count as malformed, and the table is emptied by the usual rule.
  for (const char* datum : {"0000-01-01T00:00:00+00:01", "9999-12-31T23:59:59-00:01", "0001-02-29T00:00:00Z", "10000-01-01T00:00:00Z", "-0001-01-01T00:00:00Z"}) {
    SCOPED_TRACE(datum);
    schreibe(std::string(R"([{"decidedAt":"2025-03-01T08:15:30Z","decision":"denied","origin":"https://b.example"},)") +
             R"({"decidedAt":")" + datum + R"(","decision":"allowed","origin":"https://a.example"}])");
    EXPECT_TRUE(store()->allEntries().empty());
  }
}

TEST_F(FernsteuerungConsent, EineFrageZurZeit) {
  auto s = store(30);
  EXPECT_EQ(s->evaluate("https://a.example"), Outcome::refuseAndAsk("https://a.example"));
  EXPECT_EQ(s->pendingOrigin(), "https://a.example");
  vergeht(10);
  EXPECT_EQ(s->evaluate("https://b.example"), Outcome::refuse());
  EXPECT_EQ(s->evaluate("https://a.example"), Outcome::refuse());  // the same one is not asked twice
  EXPECT_EQ(s->pendingOrigin(), "https://a.example");
  vergeht(19.999);
  EXPECT_EQ(s->evaluate("https://b.example"), Outcome::refuse());
  vergeht(0.001);  // 30 s after the question
  EXPECT_EQ(s->pendingOrigin(), std::nullopt);
  EXPECT_EQ(s->evaluate("https://b.example"), Outcome::refuseAndAsk("https://b.example"));
  EXPECT_EQ(s->pendingOrigin(), "https://b.example");
  // Nothing was decided, so nothing was written.
  EXPECT_FALSE(fs::exists(datei));
}

TEST_F(FernsteuerungConsent, UhrZurueckgestellt) {
  // The clock is set back after a question: its age is negative, and it no
  // longer shuts out every other question for as long as the clock went back.
  auto s = store(30);
  ASSERT_EQ(s->evaluate("https://a.example"), Outcome::refuseAndAsk("https://a.example"));
  vergeht(-3600);
  EXPECT_EQ(s->pendingOrigin(), std::nullopt);
  EXPECT_EQ(s->evaluate("https://b.example"), Outcome::refuseAndAsk("https://b.example"));
  EXPECT_EQ(s->pendingOrigin(), "https://b.example");
  // The new question is young from now on, as usual.
  vergeht(29);
  EXPECT_EQ(s->evaluate("https://c.example"), Outcome::refuse());
  vergeht(-0.5);
  EXPECT_EQ(s->evaluate("https://c.example"), Outcome::refuse());  // still younger than 30 s
  vergeht(-28.5);
  EXPECT_EQ(s->pendingOrigin(), "https://b.example");  // exactly when it was asked: age 0
  vergeht(-0.001);
  EXPECT_EQ(s->pendingOrigin(), std::nullopt);
  EXPECT_EQ(s->evaluate("https://c.example"), Outcome::refuseAndAsk("https://c.example"));
}

TEST_F(FernsteuerungConsent, NieFragbarNieGefragt) {
  auto s = store();
  for (const std::optional<std::string>& o : {std::optional<std::string>(), std::optional<std::string>(""),
                                              std::optional<std::string>("null"),
                                              std::optional<std::string>("https://a.example/"),
                                              std::optional<std::string>("ftp://a.example"),
                                              std::optional<std::string>("https://")})
    EXPECT_EQ(s->evaluate(o), Outcome::refuse()) << o.value_or("(fehlt)");
  EXPECT_EQ(s->pendingOrigin(), std::nullopt);
}

TEST_F(FernsteuerungConsent, NurFragbareUrspruengeWerdenEntschieden) {
  // An origin that cannot be asked about is never decided and never reaches
  // the file; one that is no UTF-8 could not even be written there, and every
  // later save would fail with it.
  auto s = store();
  ASSERT_EQ(s->resolve("https://a.example", Decision::allowed), Sicherung::gespeichert);
  const std::string inhalt = lies(datei);
  for (const char* o : {"https://b.example\xFF", "https://\xC3.example", "\xFF", "", "null", "https://a.example/",
                        "ftp://a.example", "https://b\xC3\xBC" "cher.example"}) {
    SCOPED_TRACE(o);
    EXPECT_EQ(s->resolve(o, Decision::allowed), Sicherung::abgewiesen);
    EXPECT_EQ(s->resolve(o, Decision::denied), Sicherung::abgewiesen);
    EXPECT_EQ(s->revoke(o), Sicherung::abgewiesen);
    EXPECT_EQ(s->evaluate(std::string(o)), Outcome::refuse());
    EXPECT_EQ(lies(datei), inhalt);
  }
  ASSERT_EQ(s->allEntries().size(), 1u);
  // Later decisions are written as ever, and a revocation survives a restart.
  EXPECT_EQ(s->resolve("https://c.example", Decision::denied), Sicherung::gespeichert);
  EXPECT_EQ(s->revoke("https://a.example"), Sicherung::gespeichert);
  auto neu = store();
  ASSERT_EQ(neu->allEntries().size(), 1u);
  EXPECT_EQ(neu->allEntries()[0].origin, "https://c.example");
  EXPECT_EQ(neu->evaluate("https://a.example"), Outcome::refuseAndAsk("https://a.example"));
}

TEST_F(FernsteuerungConsent, EintragDerDateiOhneFragbarenUrsprungLaesstSichWiderrufen) {
  // The file may hold an origin that cannot be asked about (written by hand
  // or by an older version): it opens nothing, and what allEntries lists can
  // be removed.
  schreibe(R"([{"decidedAt":"2025-03-01T08:15:30Z","decision":"allowed","origin":"https://a.example/"},)"
           R"( {"decidedAt":"2025-03-01T08:15:30Z","decision":"allowed","origin":"https://b.example"}])");
  auto s = store();
  ASSERT_EQ(s->allEntries().size(), 2u);
  EXPECT_EQ(s->evaluate("https://a.example/"), Outcome::refuse());
  EXPECT_EQ(s->resolve("https://a.example/", Decision::denied), Sicherung::abgewiesen);
  EXPECT_EQ(s->allEntries()[0].decision, Decision::allowed);
  EXPECT_EQ(s->revoke("https://a.example/"), Sicherung::gespeichert);
  EXPECT_EQ(s->revoke("https://a.example/"), Sicherung::abgewiesen);  // gone now
  auto neu = store();
  ASSERT_EQ(neu->allEntries().size(), 1u);
  EXPECT_EQ(neu->allEntries()[0].origin, "https://b.example");
}

TEST_F(FernsteuerungConsent, AntwortenUndWiderruf) {
  auto s = store();
  ASSERT_EQ(s->evaluate("https://a.example"), Outcome::refuseAndAsk("https://a.example"));
  EXPECT_EQ(s->resolve("https://a.example", Decision::allowed), Sicherung::gespeichert);
  EXPECT_EQ(s->pendingOrigin(), std::nullopt);
  EXPECT_EQ(s->evaluate("https://a.example"), Outcome::allow());
  vergeht(1e9);  // decisions never expire
  EXPECT_EQ(s->evaluate("https://a.example"), Outcome::allow());
  // The table is case-sensitive: another spelling is asked about anew.
  EXPECT_EQ(s->evaluate("https://A.example"), Outcome::refuseAndAsk("https://A.example"));

  // Not the open question: it stays open.
  EXPECT_EQ(s->resolve("https://b.example", Decision::denied), Sicherung::gespeichert);
  EXPECT_EQ(s->pendingOrigin(), "https://A.example");
  EXPECT_EQ(s->evaluate("https://b.example"), Outcome::refuse());
  EXPECT_EQ(s->resolve("https://A.example", Decision::denied), Sicherung::gespeichert);
  EXPECT_EQ(s->pendingOrigin(), std::nullopt);

  EXPECT_EQ(s->revoke("https://a.example"), Sicherung::gespeichert);
  EXPECT_EQ(s->evaluate("https://a.example"), Outcome::refuseAndAsk("https://a.example"));
  EXPECT_EQ(s->revoke("https://nie.example"), Sicherung::gespeichert);  // nothing to forget: harmless
  auto alle = s->allEntries();
  ASSERT_EQ(alle.size(), 2u);
  EXPECT_EQ(alle[0].origin, "https://A.example");
  EXPECT_EQ(alle[1].origin, "https://b.example");
  EXPECT_EQ(alle[1].decision, Decision::denied);
  EXPECT_EQ(alle[1].decidedAt, jetzt);
}

TEST_F(FernsteuerungConsent, AntwortGiltDemGefragtenUrsprung) {
  // The question about a expired and b is asked now; the late answer about a
  // must be stored for a, and b's question stays open.
  auto s = store(30);
  ASSERT_EQ(s->evaluate("https://a.example"), Outcome::refuseAndAsk("https://a.example"));
  vergeht(31);
  ASSERT_EQ(s->evaluate("https://b.example"), Outcome::refuseAndAsk("https://b.example"));
  EXPECT_EQ(s->resolve("https://a.example", Decision::allowed), Sicherung::gespeichert);
  EXPECT_EQ(s->evaluate("https://a.example"), Outcome::allow());
  EXPECT_EQ(s->pendingOrigin(), "https://b.example");
  EXPECT_EQ(s->evaluate("https://b.example"), Outcome::refuse());
}

TEST_F(FernsteuerungConsent, DateiformatUndNeustart) {
  {
    auto s = store();
    EXPECT_EQ(s->resolve("https://z.example", Decision::denied), Sicherung::gespeichert);
    vergeht(65.75);  // fractions of a second are not stored
    EXPECT_EQ(s->resolve("http://localhost:3000", Decision::allowed), Sicherung::gespeichert);
  }
  // The folder did not exist; it was created.
  ASSERT_TRUE(fs::exists(datei));
  EXPECT_EQ(lies(datei),
            "[\n"
            "  {\n"
            "    \"decidedAt\": \"2025-03-01T08:16:35Z\",\n"
            "    \"decision\": \"allowed\",\n"
            "    \"origin\": \"http://localhost:3000\"\n"
            "  },\n"
            "  {\n"
            "    \"decidedAt\": \"2025-03-01T08:15:30Z\",\n"
            "    \"decision\": \"denied\",\n"
            "    \"origin\": \"https://z.example\"\n"
            "  }\n"
            "]");
  // File and folder are the user's alone: nobody else reads the decisions
  // or takes the folder's lock.
  struct stat st{};
  ASSERT_EQ(::stat(datei.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(fs::path(datei).parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // Nothing hidden is left behind.
  for (const auto& e : fs::directory_iterator(fs::path(datei).parent_path()))
    EXPECT_EQ(e.path().filename(), "consent.json");

  auto neu = store();
  EXPECT_EQ(neu->evaluate("https://z.example"), Outcome::refuse());
  EXPECT_EQ(neu->evaluate("http://localhost:3000"), Outcome::allow());
  auto alle = neu->allEntries();
  ASSERT_EQ(alle.size(), 2u);
  EXPECT_EQ(alle[0].decidedAt, anfang + std::chrono::seconds(65));
  EXPECT_EQ(alle[1].decidedAt, anfang);
  EXPECT_EQ(neu->pendingOrigin(), std::nullopt);  // questions live in memory only
}

TEST_F(FernsteuerungConsent, JedesJsonLayoutWirdGelesen) {
  schreibe(R"([{"origin":"https://b.example","decision":"denied","decidedAt":"2024-02-29T23:59:59Z","extra":1},)"
           R"( {"decidedAt":"2025-03-01T09:15:30+01:00","decision":"allowed","origin":"https://a.example"},)"
           R"( {"decidedAt":"2025-01-01T00:00:00Z","decision":"denied","origin":"https://a.example"}])");
  auto s = store();
  auto alle = s->allEntries();
  ASSERT_EQ(alle.size(), 2u);
  // The same origin twice: the later entry wins.
  EXPECT_EQ(alle[0], (OriginConsent::Entry{"https://a.example", Decision::denied,
                                            Datum(std::chrono::seconds(1735689600))}));
  EXPECT_EQ(alle[1].decision, Decision::denied);
  EXPECT_EQ(s->evaluate("https://a.example"), Outcome::refuse());

  EXPECT_EQ(OriginConsent::eintraegeAus(nlohmann::json::to_cbor(nlohmann::json::array())), std::nullopt);
  std::string t = R"([{"decidedAt":"2025-03-01T09:15:30+01:00","decision":"allowed","origin":"x"}])";
  auto e = OriginConsent::eintraegeAus(std::span(reinterpret_cast<const std::uint8_t*>(t.data()), t.size()));
  ASSERT_TRUE(e);
  EXPECT_EQ((*e)[0].decidedAt, anfang);
  std::string leer = "[]";
  EXPECT_EQ(OriginConsent::eintraegeAus(std::span(reinterpret_cast<const std::uint8_t*>(leer.data()), 2)),
            std::vector<OriginConsent::Entry>{});
}

TEST_F(FernsteuerungConsent, FehlerhafteDateiWirdBeiseiteGelegt) {
  const std::string gut = R"({"decidedAt":"2025-03-01T08:15:30Z","decision":"allowed","origin":"https://a.example"})";
  const std::string faelle[] = {
      "",
      "kein json",
      "{}",
      "[1]",
      "[" + gut + "," + R"({"decidedAt":"2025-03-01T08:15:30Z","decision":"maybe","origin":"https://b.example"})" + "]",
      "[" + gut + "," + R"({"decision":"denied","origin":"https://b.example"})" + "]",
      "[" + gut + "," + R"({"decidedAt":"2025-03-01T08:15:30Z","decision":"denied"})" + "]",
      "[" + gut + "," + R"({"decidedAt":"2025-03-01 08:15:30","decision":"denied","origin":"x"})" + "]",
      "[" + gut + "," + R"({"decidedAt":"2025-03-01T08:15:30.5Z","decision":"denied","origin":"x"})" + "]",
      "[" + gut + "," + R"({"decidedAt":"2025-02-30T08:15:30Z","decision":"denied","origin":"x"})" + "]",
      "[" + gut + "," + R"({"decidedAt":1740816930,"decision":"denied","origin":"x"})" + "]",
      "[" + gut + "," + R"({"decidedAt":"2025-03-01T08:15:30Z","decision":"Allowed","origin":"x"})" + "]",
      "[" + gut + "," + R"({"decidedAt":"2025-03-01T08:15:30Z","decision":"denied","origin":5})" + "]",
      "[" + gut + "]x",
  };
  int nummer = 0;
  for (const std::string& inhalt : faelle) {
    SCOPED_TRACE(inhalt);
    fs::remove_all(fs::path(datei).parent_path());
    schreibe(inhalt);
    auto s = store();
    EXPECT_TRUE(s->allEntries().empty());  // one bad entry empties the whole table
    EXPECT_EQ(s->evaluate("https://a.example"), Outcome::refuseAndAsk("https://a.example"));
    EXPECT_EQ(lies(datei), inhalt);  // untouched until the next save
    EXPECT_EQ(s->resolve("https://c.example", Decision::allowed), Sicherung::gespeichert);
    EXPECT_EQ(lies(datei + ".defekt"), inhalt);  // kept beside the new store
    auto neu = store();
    ASSERT_EQ(neu->allEntries().size(), 1u);
    EXPECT_EQ(neu->allEntries()[0].origin, "https://c.example");
    ++nummer;
  }
  EXPECT_EQ(nummer, static_cast<int>(std::size(faelle)));

  // An earlier set-aside copy is never replaced.
  schreibe("[kaputt 2]");
  {
    auto s = store();
    EXPECT_EQ(s->revoke("https://c.example"), Sicherung::gespeichert);
  }
  EXPECT_EQ(lies(datei + ".defekt"), faelle[std::size(faelle) - 1]);
  EXPECT_EQ(lies(datei + ".defekt-2"), "[kaputt 2]");
  EXPECT_EQ(lies(datei), "[]");
}

// Something is at the store's place that this process cannot read: a file
// a run under another user left (here root's, 0600), or a link that points
// at itself. It may hold every decision taken so far: it is reported, never
// moved aside nor replaced, and the decisions of this run wait in memory.
TEST_F(FernsteuerungConsent, UnlesbareDateiBleibtUndWirdGemeldet) {
  const std::string inhalt =
      R"([{"decidedAt":"2025-03-01T08:15:30Z","decision":"allowed","origin":"https://a.example"}])";
  const fs::path tuner = fs::path(datei).parent_path();
  struct {
    const char* was;
    std::function<void()> anlegen;
  } faelle[] = {
      {"fremde Datei",
       [&] {
         schreibe(inhalt);
         // As root the file stays root's in a folder of nobody's (alsNiemand
         // below); an ordinary user takes his own right to read it away.
         if (::geteuid() == 0) {
           ASSERT_EQ(::chmod(datei.c_str(), 0600), 0);
           ASSERT_EQ(::chmod(ordner.c_str(), 0755), 0);
           ASSERT_EQ(::lchown(tuner.c_str(), testhilfe::niemand, testhilfe::niemandsGruppe), 0);
         } else {
           ASSERT_EQ(::chmod(datei.c_str(), 0), 0);
         }
       }},
      {"Schleife",
       [&] {
         fs::create_directories(tuner);
         fs::create_symlink("consent.json", datei);
         if (::geteuid() == 0) {
           ASSERT_EQ(::chmod(ordner.c_str(), 0755), 0);
           ASSERT_EQ(::lchown(tuner.c_str(), testhilfe::niemand, testhilfe::niemandsGruppe), 0);
         }
       }},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.was);
    fs::remove_all(tuner);
    f.anlegen();
    testhilfe::alsNiemand({}, [&] {
      auto s = store();
      EXPECT_TRUE(s->allEntries().empty());
      const std::optional<std::string> problem = s->dateiProblem();
      ASSERT_TRUE(problem);
      EXPECT_NE(problem->find(datei), std::string::npos) << *problem;
      EXPECT_EQ(s->resolve("https://b.example", Decision::allowed), Sicherung::nurImSpeicher);
      EXPECT_EQ(s->revoke("https://a.example"), Sicherung::nurImSpeicher);
      EXPECT_EQ(s->evaluate("https://b.example"), Outcome::allow());  // for this run
      EXPECT_TRUE(s->dateiProblem());
    });
    EXPECT_EQ(testhilfe::TempOrdner::namenIn(tuner.string()), std::vector<std::string>{"consent.json"});
    if (fs::is_symlink(datei)) {
      EXPECT_EQ(fs::read_symlink(datei), "consent.json");
    } else {
      EXPECT_EQ(lies(datei), inhalt);
    }
  }

  // Once the place can be read again, the next save brings the decisions
  // kept in memory into the file, and the report is gone.
  fs::remove_all(tuner);
  fs::create_directories(tuner);
  fs::create_symlink("consent.json", datei);
  auto s = store();
  ASSERT_TRUE(s->dateiProblem());
  EXPECT_EQ(s->resolve("https://b.example", Decision::allowed), Sicherung::nurImSpeicher);
  fs::remove(datei);
  EXPECT_EQ(s->resolve("https://c.example", Decision::denied), Sicherung::gespeichert);
  EXPECT_EQ(s->dateiProblem(), std::nullopt);
  EXPECT_EQ(store()->allEntries().size(), 2u);
  EXPECT_EQ(store()->dateiProblem(), std::nullopt);
}

// The folder's lock can be taken by anyone who may read the folder (one an
// earlier version made 0755): a save waits for it a bounded time and then
// answers as on a full disk, and the next save catches up.
TEST_F(FernsteuerungConsent, SicherungWartetNichtEndlosAufDieSperre) {
  const fs::path tuner = fs::path(datei).parent_path();
  fs::create_directories(tuner);
  ASSERT_EQ(::chmod(ordner.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(tuner.c_str(), 0755), 0);
  int bereit[2], halt[2];
  ASSERT_EQ(::pipe(bereit), 0);
  ASSERT_EQ(::pipe(halt), 0);
  const pid_t halter = ::fork();
  ASSERT_GE(halter, 0);
  if (halter == 0) {
    ::close(bereit[0]);
    ::close(halt[1]);
    if (!testhilfe::werdeNiemand()) ::_exit(3);
    const int fd = ::open(tuner.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(4);
    char c = 1;
    if (::write(bereit[1], &c, 1) != 1) ::_exit(5);
    (void)::read(halt[0], &c, 1);  // until the test closes its end
    ::_exit(0);
  }
  ::close(bereit[1]);
  ::close(halt[0]);
  char c = 0;
  ASSERT_EQ(::read(bereit[0], &c, 1), 1) << "the other user could not take the lock";
  ::close(bereit[0]);

  auto s = store();
  auto antwort = std::async(std::launch::async, [&] { return s->resolve("https://a.example", Decision::allowed); });
  const bool rechtzeitig = antwort.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  // The holder lets go now, so that a save still waiting ends as well.
  ::close(halt[1]);
  int status = 0;
  ASSERT_EQ(::waitpid(halter, &status, 0), halter);
  EXPECT_TRUE(rechtzeitig) << "the save still waited for the lock after 10 s";
  EXPECT_EQ(antwort.get(), Sicherung::nurImSpeicher);
  EXPECT_EQ(s->evaluate("https://a.example"), Outcome::allow());
  EXPECT_FALSE(fs::exists(datei));

  EXPECT_EQ(s->resolve("https://b.example", Decision::denied), Sicherung::gespeichert);
  auto alle = store()->allEntries();
  ASSERT_EQ(alle.size(), 2u);
  EXPECT_EQ(alle[0].origin, "https://a.example");
}

TEST_F(FernsteuerungConsent, FehlgeschlageneSicherungWirdGemeldetUndNachgeholt) {
  // The store's folder cannot be created (a file is in the way): the answer
  // still counts for this run, the caller learns that it is not on disk, and
  // the next save that can write brings the file up to date.
  std::ofstream(ordner / "tuner") << "im Weg";
  auto s = store();
  EXPECT_EQ(s->resolve("https://a.example", Decision::allowed), Sicherung::nurImSpeicher);
  EXPECT_EQ(s->resolve("https://b.example", Decision::allowed), Sicherung::nurImSpeicher);
  EXPECT_EQ(s->revoke("https://b.example"), Sicherung::nurImSpeicher);
  EXPECT_EQ(s->evaluate("https://a.example"), Outcome::allow());
  EXPECT_EQ(s->evaluate("https://b.example"), Outcome::refuseAndAsk("https://b.example"));
  EXPECT_FALSE(fs::exists(datei + ".defekt"));

  fs::remove(ordner / "tuner");
  EXPECT_EQ(s->resolve("https://c.example", Decision::denied), Sicherung::gespeichert);
  auto neu = store();
  auto alle = neu->allEntries();
  ASSERT_EQ(alle.size(), 2u);
  EXPECT_EQ(alle[0].origin, "https://a.example");
  EXPECT_EQ(alle[1].origin, "https://c.example");

  // A revocation that could not be written is written by the next save too:
  // the origin does not come back as allowed.
  fs::remove_all(ordner / "tuner");
  std::ofstream(ordner / "tuner") << "im Weg";
  EXPECT_EQ(neu->revoke("https://a.example"), Sicherung::nurImSpeicher);
  fs::remove(ordner / "tuner");
  EXPECT_EQ(neu->resolve("https://d.example", Decision::denied), Sicherung::gespeichert);
  EXPECT_EQ(store()->evaluate("https://a.example"), Outcome::refuseAndAsk("https://a.example"));
  EXPECT_EQ(store()->allEntries().size(), 2u);
}

TEST_F(FernsteuerungConsent, ZweiSpeicherAufEinerDatei) {
  // Two tuner processes on one file: neither undoes what the other decided.
  auto a = store();
  auto b = store();
  EXPECT_EQ(a->resolve("https://a.example", Decision::allowed), Sicherung::gespeichert);
  EXPECT_EQ(b->resolve("https://b.example", Decision::denied), Sicherung::gespeichert);
  EXPECT_EQ(b->allEntries().size(), 2u);  // b took up a's decision with its save
  EXPECT_EQ(a->resolve("https://c.example", Decision::allowed), Sicherung::gespeichert);
  EXPECT_EQ(store()->allEntries().size(), 3u);

  // A revocation in one is not undone by the other's next save.
  EXPECT_EQ(b->revoke("https://a.example"), Sicherung::gespeichert);
  EXPECT_EQ(a->resolve("https://d.example", Decision::denied), Sicherung::gespeichert);
  EXPECT_EQ(store()->evaluate("https://a.example"), Outcome::refuseAndAsk("https://a.example"));
  EXPECT_EQ(a->evaluate("https://a.example"), Outcome::refuseAndAsk("https://a.example"));
  // A later answer about the same origin wins over an earlier one.
  vergeht(5);
  EXPECT_EQ(a->resolve("https://b.example", Decision::allowed), Sicherung::gespeichert);
  EXPECT_EQ(store()->evaluate("https://b.example"), Outcome::allow());
  EXPECT_EQ(store()->allEntries(), a->allEntries());

  // Saves of both at the same time: the lock keeps every decision.
  fs::remove_all(fs::path(datei).parent_path());
  auto x = store();
  auto y = store();
  auto faden = [](OriginConsent& s, const char* name) {
    for (int i = 0; i < 20; ++i) {
      const std::string o = "https://" + std::string(name) + std::to_string(i) + ".example";
      EXPECT_EQ(s.resolve(o, Decision::allowed), Sicherung::gespeichert);
    }
  };
  std::thread tx(faden, std::ref(*x), "x");
  std::thread ty(faden, std::ref(*y), "y");
  tx.join();
  ty.join();
  EXPECT_EQ(store()->allEntries().size(), 40u);
}

TEST_F(FernsteuerungConsent, WiderrufKommtNachNeustartNichtZurueck) {
  // Answers and revocations from several threads: whatever order the saves
  // run in, the file ends with the table as it is in memory.
  for (int runde = 0; runde < 5; ++runde) {
    fs::remove_all(fs::path(datei).parent_path());
    auto s = store();
    std::vector<std::thread> faeden;
    for (int i = 0; i < 4; ++i) {
      faeden.emplace_back([&s, i] {
        const std::string o = "https://t" + std::to_string(i) + ".example";
        for (int k = 0; k < 5; ++k) {
          EXPECT_EQ(s->resolve(o, Decision::allowed), Sicherung::gespeichert);
          EXPECT_EQ(s->revoke(o), Sicherung::gespeichert);
        }
        if (i % 2 == 0) {
          EXPECT_EQ(s->resolve(o, Decision::denied), Sicherung::gespeichert);
        }
      });
    }
    for (auto& f : faeden) f.join();
    auto neu = store();
    EXPECT_EQ(neu->allEntries(), s->allEntries());
    ASSERT_EQ(neu->allEntries().size(), 2u);
    EXPECT_EQ(neu->evaluate("https://t1.example"), Outcome::refuseAndAsk("https://t1.example"));
  }
}

// A save killed half-way leaves its hidden partial file behind; the next
// store that loads removes it, but never one a writer still works on (another
// process, stopped in the middle of its write), nor a file of another name.
TEST_F(FernsteuerungConsent, LiegengebliebeneTeildateiWirdBeimLadenEntfernt) {
  // A store as large as a busy tuner's, so that its write takes a while.
  std::vector<OriginConsent::Entry> viele;
  for (int i = 0; i < 3000; ++i)
    viele.push_back({"https://seite-" + std::to_string(i) + ".beispiel.example", Decision::allowed, anfang});
  const std::optional<std::string> gross = OriginConsent::dateiText(viele);
  ASSERT_TRUE(gross && gross->size() > 300000);
  schreibe(*gross);
  const fs::path tuner = fs::path(datei).parent_path();
  const std::vector<std::string> fremde{".consent.json.teil-AbC12", ".consent.json.teil-AbC1234", "consent.json.teil-AbC123",
                                        ".andere.json.teil-AbC123", ".consent.json.teil-AbC-12"};
  for (const std::string& n : fremde) std::ofstream(tuner / n) << "fremd";
  fs::create_directory(tuner / ".consent.json.teil-Ordner");

  // The writer: a second process whose write stops at 64 KiB (the file size
  // limit) and halts there, its partial file open, its folder lock held.
  const pid_t schreiber = ::fork();
  ASSERT_GE(schreiber, 0);
  if (schreiber == 0) {
    const rlimit grenze{64 * 1024, 64 * 1024};
    ::setrlimit(RLIMIT_FSIZE, &grenze);
    std::signal(SIGXFSZ, [](int) { ::raise(SIGSTOP); });
    OriginConsent s(datei, 30, nullptr);
    (void)s.resolve("https://neu.example", Decision::denied);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(schreiber, &status, WUNTRACED), schreiber);
  ASSERT_TRUE(WIFSTOPPED(status)) << status;
  auto teile = [&] {
    std::vector<std::string> n;
    for (const auto& e : fs::directory_iterator(tuner)) {
      const std::string name = e.path().filename().string();
      if (e.is_regular_file() && name.rfind(".consent.json.teil-", 0) == 0 &&
          std::find(fremde.begin(), fremde.end(), name) == fremde.end())
        n.push_back(name);
    }
    return n;
  };
  ASSERT_EQ(teile().size(), 1u);

  // Loaded while the writer lives: its file stays, and loading does not wait for it.
  EXPECT_EQ(store()->allEntries().size(), 3000u);
  EXPECT_EQ(teile().size(), 1u);

  // Killed half-way, as a power cut or kill -9 would: the next load clears up.
  ::kill(schreiber, SIGKILL);
  ASSERT_EQ(::waitpid(schreiber, &status, 0), schreiber);
  ASSERT_EQ(teile().size(), 1u);
  EXPECT_EQ(store()->allEntries().size(), 3000u);
  EXPECT_TRUE(teile().empty());
  EXPECT_EQ(lies(datei), *gross);
  for (const std::string& n : fremde) EXPECT_EQ(lies((tuner / n).string()), "fremd") << n;
  EXPECT_TRUE(fs::is_directory(tuner / ".consent.json.teil-Ordner"));
}

TEST_F(FernsteuerungConsent, DateiTextUndEntscheidung) {
  EXPECT_EQ(OriginConsent::dateiText({}), "[]");
  EXPECT_EQ(rawValue(Decision::allowed), "allowed");
  EXPECT_EQ(rawValue(Decision::denied), "denied");
  EXPECT_EQ(decisionAus("denied"), Decision::denied);
  EXPECT_EQ(decisionAus("DENIED"), std::nullopt);
  // Origins with a solidus or quotes round-trip through the file.
  std::vector<OriginConsent::Entry> e{{"https://\"q\".example", Decision::allowed, anfang},
                                      {"https://a.example", Decision::denied, anfang - std::chrono::hours(24 * 365 * 30)}};
  auto text = OriginConsent::dateiText(e);
  ASSERT_TRUE(text);
  auto zurueck = OriginConsent::eintraegeAus(std::span(reinterpret_cast<const std::uint8_t*>(text->data()), text->size()));
  ASSERT_TRUE(zurueck);
  ASSERT_EQ(zurueck->size(), 2u);
  EXPECT_EQ((*zurueck)[0], e[0]);  // sorted by origin: '"' before 'a'
  EXPECT_EQ((*zurueck)[1], e[1]);
}

}  // namespace
