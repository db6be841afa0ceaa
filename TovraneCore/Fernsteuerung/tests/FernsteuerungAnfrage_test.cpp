/*
 * Feeds byte strings to the HTTP request reader and pins down when it answers fertig,
 * unvollstaendig or zuGross. The last stands not just for size but also for a malformed length, a
 * transfer coding or a head that is no UTF-8. The parsing tests go through the local `lies`, which
 * supplies the usual limit, and look at the request once fertig is established. The last three
 * tests need no request text: they hand header values straight to the host check, the fetch
 * metadata check and the list of own origins.
 */
#include "TovraneCore/Fernsteuerung/HTTPAnfrage.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

using namespace std::string_literals;
using Fall = HTTPAnfrage::Ergebnis::Fall;
constexpr std::int64_t grenze = HTTPAnfrage::hoechstensBytes;

// Tests that probe the limit pass their own; the others run with the limit the class itself
// declares.
HTTPAnfrage::Ergebnis lies(const std::string& s, std::int64_t hoechstens = grenze) {
  return HTTPAnfrage::lies(s, hoechstens);
}

// Built from the iterator range, so a NUL in the body does not cut the text short.
std::string rumpfText(const HTTPAnfrage& a) { return std::string(a.rumpf().begin(), a.rumpf().end()); }

TEST(FernsteuerungAnfrage, EinfacheAnfrage) {
  auto e = lies("GET /status HTTP/1.1\r\nHost: localhost:8123\r\n\r\n");
  // ASSERT instead of EXPECT: the test must stop here when there is no finished request, because
  // the next line dereferences the optional.
  ASSERT_EQ(e.fall, Fall::fertig);
  const HTTPAnfrage& a = *e.anfrage;
  EXPECT_EQ(a.methode(), "GET");
  EXPECT_EQ(a.pfad(), "/status");
  EXPECT_EQ(a.kopfzeilenAnzahl(), 1u);
  EXPECT_EQ(a.kopfzeile("host"), "localhost:8123");
  EXPECT_EQ(a.kopfzeile("HoSt"), "localhost:8123");
  EXPECT_EQ(a.kopfzeile("origin"), std::nullopt);
  EXPECT_TRUE(a.rumpf().empty());
  // Compares the whole request at once, with the header name given in lower case although the text
  // spells it "Host".
  EXPECT_EQ(a, HTTPAnfrage("GET", "/status", {{"host", "localhost:8123"}}, {}));

  // The path ends at the first question mark; the slash and the second question mark behind it
  // belong to the query and must not move the cut.
  auto mitAnfrage = lies("GET /status?x=1&y=/a?b HTTP/1.1\r\nHost: localhost:8123\r\n\r\n");
  ASSERT_EQ(mitAnfrage.fall, Fall::fertig);
  EXPECT_EQ(mitAnfrage.anfrage->pfad(), "/status");
}

// The reader splits the request line but does not judge it: a missing target, an empty method or a
// missing version still gives a finished request. Pieces are separated by single spaces, so two
// spaces in a row leave an empty piece between them.
TEST(FernsteuerungAnfrage, Anfragezeile) {
  struct Fall_ {
    const char* zeile;
    const char* methode;
    const char* pfad;
  } faelle[] = {
      {"GET", "GET", ""},                      // one piece: no target
      {"", "", ""},                            // empty request line
      {"get /a HTTP/1.1", "get", "/a"},        // no case folding
      {"GET  /a HTTP/1.1", "GET", ""},         // two spaces: the target is the empty piece
      {" /a", "", "/a"},                       // empty method
      {"POST /befehl", "POST", "/befehl"},     // no protocol version: not tested
      {"GET ?nur=anfrage", "GET", ""},
      {"GET /ä\x01 X Y Z", "GET", "/ä\x01"},   // further pieces ignored
  };
  for (const auto& f : faelle) {
    // For the empty line the text is just the terminator, so a head of zero length counts as
    // complete.
    auto e = lies(std::string(f.zeile) + "\r\n\r\n");
    ASSERT_EQ(e.fall, Fall::fertig) << f.zeile;
    EXPECT_EQ(e.anfrage->methode(), f.methode) << f.zeile;
    EXPECT_EQ(e.anfrage->pfad(), f.pfad) << f.zeile;
  }
}

// One head holds the odd header forms together, so the test also shows that a strange line does
// not disturb its neighbours. Names are looked up in lower case, values come back trimmed at both
// ends but otherwise as sent.
TEST(FernsteuerungAnfrage, Kopfzeilen) {
  const std::string kopf =
      "GET / HTTP/1.1\r\n"
      "HOST:   LocalHost:8123  \r\n"
      "Host: 127.0.0.1:9\r\n"                    // second occurrence: ignored
      "ohne doppelpunkt\r\n"                     // skipped
      "X-Zeit: 12:30:00\r\n"                     // later colons stay in the value
      ": leerer name\r\n"                        // empty name stored like any other
      "\tX-Tab\t:\twert\t\r\n"
      "X-Breit\xE3\x80\x80: \xE2\x80\x83wert\xC2\xA0\r\n"  // Unicode space separators trimmed
      "X-Cr: a\rb\r\n"                           // a lone CR does not split
      "X-Lf: a\nB: c\r\n"                        // neither does a lone LF
      "X-Leer:\r\n"
      "\r\n";
  auto e = lies(kopf);
  ASSERT_EQ(e.fall, Fall::fertig);
  const HTTPAnfrage& a = *e.anfrage;
  EXPECT_EQ(a.kopfzeile("host"), "LocalHost:8123");
  EXPECT_EQ(a.kopfzeile("x-zeit"), "12:30:00");
  EXPECT_EQ(a.kopfzeile(""), "leerer name");
  EXPECT_EQ(a.kopfzeile("x-tab"), "wert");
  EXPECT_EQ(a.kopfzeile("x-breit"), "wert");
  EXPECT_EQ(a.kopfzeile("x-cr"), "a\rb");
  EXPECT_EQ(a.kopfzeile("x-lf"), "a\nB: c");
  // "B: c" belongs to the value of X-Lf, because CR and LF must stand together to end a line.
  EXPECT_EQ(a.kopfzeile("b"), std::nullopt);
  EXPECT_EQ(a.kopfzeile("x-leer"), "");
  EXPECT_EQ(a.kopfzeile("ohne doppelpunkt"), std::nullopt);
  // Ten header lines, less the second Host and the one without a colon.
  EXPECT_EQ(a.kopfzeilenAnzahl(), 8u);
  // Ties the reader to the host check: the first Host line must win. With the second one the port
  // would be 9 and this would fail.
  EXPECT_TRUE(Anfragepruefung::hostErlaubt(a.kopfzeile("host"), 8123));
  EXPECT_FALSE(Anfragepruefung::hostErlaubt(a.kopfzeile("host"), 8124));
}

// The reader is handed the bytes gathered so far from the start and keeps nothing between calls
// here. With a length of 5, three body bytes are incomplete, five are enough, and of seven the
// last two are left out of the body.
TEST(FernsteuerungAnfrage, RumpfKommtStueckweise) {
  const std::string kopf = "POST /befehl HTTP/1.1\r\nContent-Length: 5\r\n\r\n";
  EXPECT_EQ(lies(kopf + "abc").fall, Fall::unvollstaendig);
  auto fertig = lies(kopf + "abcde");
  ASSERT_EQ(fertig.fall, Fall::fertig);
  EXPECT_EQ(rumpfText(*fertig.anfrage), "abcde");
  auto mehr = lies(kopf + "abcdefg");
  ASSERT_EQ(mehr.fall, Fall::fertig);
  EXPECT_EQ(rumpfText(*mehr.anfrage), "abcde");
  // Without a length the body is empty whatever follows.
  auto ohne = lies("POST / HTTP/1.1\r\n\r\nxyz");
  ASSERT_EQ(ohne.fall, Fall::fertig);
  EXPECT_TRUE(ohne.anfrage->rumpf().empty());
  // The body may hold anything, even bytes that are no UTF-8.
  auto binaer = lies("POST / X\r\nContent-Length: 3\r\n\r\n\xFF\x00\r"s);
  // The s suffix on the literal keeps its NUL. As a plain C string the text would end behind 0xFF,
  // leaving one body byte of three and an incomplete request.
  ASSERT_EQ(binaer.fall, Fall::fertig);
  EXPECT_EQ(binaer.anfrage->rumpf(), (std::vector<std::uint8_t>{0xFF, 0x00, 0x0D}));
}

// A length is an optional single sign and ASCII digits, within zero and the limit. Everything else
// is answered with zuGross, the same case as a number that is really too large, so an unreadable
// length is never taken for a missing one.
TEST(FernsteuerungAnfrage, InhaltslaengeWirdStrengGelesen) {
  struct {
    std::string wert;
    Fall fall;
    std::size_t laenge;
  } faelle[] = {
      {"3", Fall::fertig, 3},
      {"+3", Fall::fertig, 3},
      {"003", Fall::fertig, 3},
      {"  3\t", Fall::fertig, 3},  // trimmed like every value
      {"0", Fall::fertig, 0},
      {"-0", Fall::fertig, 0},
      {"-1", Fall::zuGross, 0},
      {"12a", Fall::zuGross, 0},
      {"", Fall::zuGross, 0},
      {"   ", Fall::zuGross, 0},
      {"+", Fall::zuGross, 0},
      {"-", Fall::zuGross, 0},
      {"3 3", Fall::zuGross, 0},
      {"0x3", Fall::zuGross, 0},
      {"3.0", Fall::zuGross, 0},
      {"1e1", Fall::zuGross, 0},
      {"++3", Fall::zuGross, 0},
      {"\xD9\xA3", Fall::zuGross, 0},  // an Arabic-Indic three is no decimal digit here
      {"-9223372036854775808", Fall::zuGross, 0},
      {"9223372036854775807", Fall::zuGross, 0},   // fits the integer, not the limit
      {"9223372036854775808", Fall::zuGross, 0},   // beyond 64 bits
      {"99999999999999999999999999", Fall::zuGross, 0},
      {"18446744073709551615", Fall::zuGross, 0},
  };
  for (const auto& f : faelle) {
    // Six body bytes follow, so a lenient reader would show itself: "3.0" cut to 3 would be
    // fertig, and "12a" cut to 12 would be unvollstaendig.
    auto e = lies("POST / HTTP/1.1\r\nContent-Length: " + f.wert + "\r\n\r\nabcdef");
    EXPECT_EQ(e.fall, f.fall) << "Content-Length '" << f.wert << "'";
    if (e.fall == Fall::fertig) {
      EXPECT_EQ(e.anfrage->rumpf().size(), f.laenge) << f.wert;
    }
  }
}

TEST(FernsteuerungAnfrage, RumpfendeOhneZweifel) {
  // A body whose end another reader of the same bytes could put elsewhere is
  // refused: two different lengths, or any transfer coding.
  struct {
    // Header lines with their own line ends; the single CR LF added below then forms the blank
    // line. Lengths are compared as numbers, so "2" and "+002" agree.
    std::string zeilen;
    Fall fall;
    const char* rumpf;
  } faelle[] = {
      {"Content-Length: 2\r\ncontent-length: 4\r\n", Fall::zuGross, ""},
      {"Content-Length: 4\r\ncontent-length: 2\r\n", Fall::zuGross, ""},
      {"Content-Length: x\r\ncontent-length: 4\r\n", Fall::zuGross, ""},
      {"Content-Length: 4\r\ncontent-length: x\r\n", Fall::zuGross, ""},
      {"Content-Length: 4\r\ncontent-length: -4\r\n", Fall::zuGross, ""},
      {"Content-Length: 2\r\nX: y\r\nCONTENT-LENGTH : 3\r\n", Fall::zuGross, ""},
      {"Content-Length: 2\r\ncontent-length: +002\r\n", Fall::fertig, "ab"},  // the same length twice
      {"Content-Length: 2\r\nContent-Length: 2\r\nContent-Length: 2\r\n", Fall::fertig, "ab"},
      {"Transfer-Encoding: chunked\r\n", Fall::zuGross, ""},
      {"Content-Length: 2\r\nTransfer-Encoding: chunked\r\n", Fall::zuGross, ""},
      {"transfer-encoding: identity\r\nContent-Length: 2\r\n", Fall::zuGross, ""},
      {" TRANSFER-ENCODING\t:\r\n", Fall::zuGross, ""},
      {"X-Transfer-Encoding: chunked\r\nContent-Length: 2\r\n", Fall::fertig, "ab"},
  };
  for (const auto& f : faelle) {
    auto e = lies("POST / HTTP/1.1\r\n" + f.zeilen + "\r\nabcdef");
    EXPECT_EQ(e.fall, f.fall) << f.zeilen;
    if (e.fall == Fall::fertig) {
      // Of the six bytes sent the agreed length takes two.
      EXPECT_EQ(rumpfText(*e.anfrage), f.rumpf) << f.zeilen;
      EXPECT_EQ(e.anfrage->kopfzeile("content-length"), "2") << f.zeilen;  // the first line is kept
    }
  }
  // Refused as soon as the head is there, not only once the body arrived.
  EXPECT_EQ(lies("POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n").fall, Fall::zuGross);
}

// The length has to be compared with what the limit leaves free, not added to the head first. In
// the last row the head has 53 bytes; 53 + 4 + 18446744073709551612 is 53 in 64 bits, which would
// look like a tiny request.
TEST(FernsteuerungAnfrage, LaengeNaheDerGanzzahlgrenzeLaeuftNichtUeber) {
  // head + 4 + length would wrap around to a small number if it were added up.
  struct {
    const char* wert;
    // Expected with the largest 64-bit limit. For the 19-digit rows head and terminator take 56
    // bytes, leaving room for a length up to 9223372036854775751; so ...5806 is refused and
    // ...5700 merely waits for its body.
    Fall beiGroessterGrenze;
  } faelle[] = {
      {"9223372036854775807", Fall::zuGross},
      {"9223372036854775806", Fall::zuGross},
      {"9223372036854775700", Fall::unvollstaendig},  // fits even the largest limit
      {"18446744073709551612", Fall::zuGross},        // no 64-bit integer
  };
  for (const auto& f : faelle) {
    std::string a = "POST / HTTP/1.1\r\nContent-Length: " + std::string(f.wert) + "\r\n\r\n";
    // With the usual limit each of these lengths is refused at once, whatever the wider limit
    // says.
    EXPECT_EQ(lies(a).fall, Fall::zuGross) << f.wert;
    EXPECT_EQ(lies(a, std::numeric_limits<std::int64_t>::max()).fall, f.beiGroessterGrenze) << f.wert;
  }
  // With the largest limit a small request still completes.
  auto gross = lies("POST / HTTP/1.1\r\nContent-Length: 2\r\n\r\nab", std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(gross.fall, Fall::fertig);
}

// The limit of 4096 bytes applies to what has been received and to what the head announces, each
// judged as early as possible.
TEST(FernsteuerungAnfrage, Groessengrenze) {
  // A complete request followed by bytes beyond the limit is refused whole.
  std::string klein = "GET / HTTP/1.1\r\n\r\n";
  // The request takes 18 bytes and the filler the rest. The filler is no part of the body, yet it
  // counts: 4096 bytes pass, 4097 do not.
  EXPECT_EQ(lies(klein + std::string(4096 - klein.size(), 'x')).fall, Fall::fertig);
  EXPECT_EQ(lies(klein + std::string(4097 - klein.size(), 'x')).fall, Fall::zuGross);

  // A head of 4000 bytes: with a length of 92 it fits exactly, with 93 not.
  auto kopf = [](int laenge) {
    std::string k = "POST / HTTP/1.1\r\nContent-Length: " + std::to_string(laenge) + "\r\nX-F: ";
    // Pads a header value until the head has 4000 bytes without its terminator. The length has two
    // digits in both uses, so the size stays the same.
    k += std::string(4000 - k.size(), 'f');
    return k;
  };
  ASSERT_EQ(kopf(92).size(), 4000u);
  // 4000 + 4 + 93 is 4097, so the refusal comes before any body byte. One less in the length makes
  // 4096, and the reader waits instead.
  EXPECT_EQ(lies(kopf(93) + "\r\n\r\n").fall, Fall::zuGross);
  EXPECT_EQ(lies(kopf(92) + "\r\n\r\n").fall, Fall::unvollstaendig);
  auto voll = lies(kopf(92) + "\r\n\r\n" + std::string(92, 'b'));
  ASSERT_EQ(voll.fall, Fall::fertig);
  EXPECT_EQ(voll.anfrage->rumpf().size(), 92u);

  // Without a blank line the request stays incomplete up to the limit.
  std::string nurLf = "GET / HTTP/1.1\nHost: localhost:1\n\n";
  // Bare line feeds do not form the blank line, so the head has not ended and more bytes could
  // still complete it.
  EXPECT_EQ(lies(nurLf).fall, Fall::unvollstaendig);
  EXPECT_EQ(lies(nurLf + std::string(4096 - nurLf.size(), '\n')).fall, Fall::unvollstaendig);
  EXPECT_EQ(lies(nurLf + std::string(4097 - nurLf.size(), '\n')).fall, Fall::zuGross);
  EXPECT_EQ(lies("").fall, Fall::unvollstaendig);
  // Three of the four terminator bytes are not yet a head.
  EXPECT_EQ(lies("\r\n\r").fall, Fall::unvollstaendig);

  // Other limits are honoured as given.
  EXPECT_EQ(lies(klein, static_cast<std::int64_t>(klein.size())).fall, Fall::fertig);
  // One below the 18 bytes of the request.
  EXPECT_EQ(lies(klein, static_cast<std::int64_t>(klein.size()) - 1).fall, Fall::zuGross);
  // Nothing received does not exceed a limit of 0, but it does exceed -1.
  EXPECT_EQ(lies("", 0).fall, Fall::unvollstaendig);
  EXPECT_EQ(lies("", -1).fall, Fall::zuGross);
}

// The strict check covers the head only; a body may hold such bytes. Each sequence is tried in the
// target and in a header value, so checking just the request line would not pass.
TEST(FernsteuerungAnfrage, KopfMussStrengesUtf8Sein) {
  const char* faelle[] = {
      "\xFF",             // never valid
      "\xC0\xAF",         // overlong "/"
      "\xE0\x80\xAF",     // overlong, three bytes
      "\xED\xA0\x80",     // surrogate
      "\xF4\x90\x80\x80", // beyond U+10FFFF
      "\xC3",             // cut short
      "\x80",             // lone continuation byte
  };
  for (const char* f : faelle) {
    EXPECT_EQ(lies("GET /" + std::string(f) + " HTTP/1.1\r\n\r\n").fall, Fall::zuGross);
    EXPECT_EQ(lies("GET / HTTP/1.1\r\nX: " + std::string(f) + "\r\n\r\n").fall, Fall::zuGross);
  }
  // Valid multi-byte text and NUL bytes are fine.
  auto gut = lies("GET /\xC3\xA4\xF0\x9F\x8E\xB5 X\r\nX: \0\r\n\r\n"s);
  ASSERT_EQ(gut.fall, Fall::fertig);
  EXPECT_EQ(gut.anfrage->pfad(), "/\xC3\xA4\xF0\x9F\x8E\xB5");
  // NUL is not trimmed like white space: the value is that one byte, not empty.
  EXPECT_EQ(gut.anfrage->kopfzeile("x"), std::string(1, '\0'));
}

TEST(FernsteuerungAnfrage, HostTest) {
  struct {
    std::optional<std::string> host;
    std::uint16_t port;
    bool erlaubt;
  } faelle[] = {
      {"localhost:8123", 8123, true},
      {"127.0.0.1:8123", 8123, true},
      {"LOCALHOST:8123", 8123, true},
      {"LocalHost:1", 1, true},
      {"localhost:0", 0, true},
      {"localhost:65535", 65535, true},
      {std::nullopt, 8123, false},
      {"", 8123, false},
      {"localhost", 8123, false},            // no port
      {"127.0.0.1", 8123, false},
      {"localhost:8124", 8123, false},       // another port
      {"localhost:08123", 8123, false},      // leading zero
      {"127.0.0.1:08123", 8123, false},
      {"localhost:+8123", 8123, false},
      {"localhost:8123 ", 8123, false},      // no trimming here
      {" localhost:8123", 8123, false},
      {"localhost.:8123", 8123, false},
      {"localhost:8123:8123", 8123, false},
      {"[::1]:8123", 8123, false},           // IPv6 loopback
      {"::1:8123", 8123, false},
      {"127.1:8123", 8123, false},           // other loopback spellings
      {"127.0.0.2:8123", 8123, false},
      {"0x7f.0.0.1:8123", 8123, false},
      {"2130706433:8123", 8123, false},
      {"127.000.000.001:8123", 8123, false},
      {"evil.example:8123", 8123, false},     // foreign names that may resolve here
      {"localhost.evil.example:8123", 8123, false},
      {"127.0.0.1.nip.io:8123", 8123, false},
      {"user@localhost:8123", 8123, false},
      {"localhost:8123/", 8123, false},
      {"ｌｏｃａｌｈｏｓｔ:8123", 8123, false},  // full-width letters
  };
  for (const auto& f : faelle)
    EXPECT_EQ(Anfragepruefung::hostErlaubt(f.host, f.port), f.erlaubt) << f.host.value_or("(fehlt)") << " " << f.port;
}

// A present site must be same-origin or none, in any letter case, and then the mode does not
// matter. Without a site the mode must be absent as well: a client sending neither header passes,
// one sending just a mode does not. Values are compared whole, so a leading space or a list fails.
TEST(FernsteuerungAnfrage, FetchMetadaten) {
  using O = std::optional<std::string>;
  struct {
    O site, mode;
    bool erlaubt;
  } faelle[] = {
      {std::nullopt, std::nullopt, true},
      {"same-origin", "navigate", true},
      {"NONE", std::nullopt, true},
      {"none", "cors", true},
      {"Same-Origin", "no-cors", true},
      {"same-site", "navigate", false},
      {"cross-site", "navigate", false},
      {"cross-site", std::nullopt, false},
      {"same-site", std::nullopt, false},
      {"", std::nullopt, false},
      {" none", std::nullopt, false},
      {"none, cross-site", std::nullopt, false},
      {std::nullopt, "navigate", false},
      {std::nullopt, "", false},
  };
  for (const auto& f : faelle)
    EXPECT_EQ(Anfragepruefung::diagnoseErlaubt(f.site, f.mode), f.erlaubt)
        << f.site.value_or("(fehlt)") << " / " << f.mode.value_or("(fehlt)");
}

TEST(FernsteuerungAnfrage, EigeneHerkunft) {
  const auto& s = EigeneHerkunft::seiten();
  ASSERT_EQ(s.size(), 3u);
  for (const std::string& o : s) {
    EXPECT_TRUE(o.starts_with("https://")) << o;
    EXPECT_EQ(o.find('/', 8), std::string::npos) << o;
    // The scheme's own colon is at position 5; one found from 6 on would introduce a port.
    EXPECT_EQ(o.find(':', 6), std::string::npos) << o;
    std::string gross = o;
    // The cast matters because std::toupper is undefined for negative values other than EOF, which
    // a plain char may hold.
    for (char& c : gross) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_TRUE(EigeneHerkunft::holtNachVorn(o)) << o;
    EXPECT_TRUE(EigeneHerkunft::holtNachVorn(gross)) << gross;
    // Near misses of each origin: a path, the default port spelled out, http in place of https
    // (from position 5 the rest starts with "://"), a longer host, a leading space, and the last
    // letter cut off.
    for (const std::string& anders : {o + "/", o + ":443", o + "/pfad", "http" + o.substr(5), o + ".evil.example",
                                      " " + o, o.substr(0, o.size() - 1)})
      EXPECT_FALSE(EigeneHerkunft::holtNachVorn(anders)) << anders;
  }
  EXPECT_FALSE(EigeneHerkunft::holtNachVorn(""));
  // Browsers send the word null for an origin they do not disclose.
  EXPECT_FALSE(EigeneHerkunft::holtNachVorn("null"));
  // Same address on a second call, so references taken earlier, such as `s`, keep pointing at the
  // live list.
  EXPECT_EQ(&EigeneHerkunft::seiten(), &s);  // built once
}

}  // namespace
