#include "ConverterKern/ablage/Labelwerk.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "ConverterKern/testhilfe/LaufTestHilfe.h"
#include "Etiketten/Metadaten.h"
#include "ConverterKern/ablage/Ordnernamen.h"

namespace {

using lauftest::TempOrdner;
namespace fs = std::filesystem;

const std::vector<uint8_t> png = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
                                  0x44, 0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x03, 0x08, 0x06, 0x00, 0x00,
                                  0x00, 0x9D, 0x74, 0x66, 0x1A, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE,
                                  0x42, 0x60, 0x82};
const std::vector<uint8_t> jpg = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00, 0xFF, 0xD9};

void schreibeText(const std::string& pfad, const std::string& text) {
  tontest::schreibeBytes(pfad, std::vector<uint8_t>(text.begin(), text.end()));
}

class LabelwerkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    labels_ = t_ / "Labellogos";
    fs::create_directory(labels_);
    schreibeText(labels_ + "/labels.tsv", "# Kuenstler\tAlbum\tLabel\nAnna\tReise\tNordlicht Records\n");
  }
  std::string flac(const std::map<std::string, std::string>& tags) {
    const std::string p = t_ / ("f" + std::to_string(++nr_) + ".flac");
    lauftest::ton(p, 0.05, 0.5f, tags);
    return p;
  }
  TempOrdner t_;
  std::string labels_;
  int nr_ = 0;
};

TEST(LabelTabelle, Zeilen) {
  const std::string text =
      "\xEF\xBB\xBF"
      "Anna\tReise\tNordlicht Records\r\n"   // byte order mark, CR LF
      "# Anna\tReise\tKommentar\n"           // comment
      "   \n"                                // blank
      "Nur\tEin Tab\n"                       // one TAB only
      "Bert\t\tLeer\n"                       // empty album
      "  Carla \t  Meer \t Welle  \n"        // trimmed fields
      "A\tB\tC\tD\n"                         // rest of the line is the label
      "Dora\tSee\tAlt\xE2\x80\xA8"           // LINE SEPARATOR ends a line too
      "dora\tsee\tNeu\n"                     // later line wins, key in lower case
      "\tEmil\tFluss\tLabel\n";              // leading TAB trimmed with the line
  const Labelwerk::Zuordnung z = Labelwerk::zuordnungAusText(text);
  const Labelwerk::Zuordnung erwartet = {
      {"anna\treise", "Nordlicht Records"}, {"carla\tmeer", "Welle"}, {"a\tb", "C\tD"},
      {"dora\tsee", "Neu"},                 {"emil\tfluss", "Label"},
  };
  EXPECT_EQ(z, erwartet);
  EXPECT_EQ(Labelwerk::schluessel(" \xC3\x84RZTE ", "Reise\t"), "\xC3\xA4rzte\treise");
  EXPECT_TRUE(Labelwerk::zuordnung("/gibt/es/nicht").empty());
}

TEST_F(LabelwerkTest, AusDerTabelle) {
  // ALBUMARTIST with a trailing blank and a lower-case album still match.
  const std::string f = flac({{"ALBUMARTIST", "ANNA "}, {"ALBUM", "reise"}, {"TITLE", "Eins"}});
  const Labelwerk::Ergebnis e = Labelwerk::anreichern(f, labels_, std::nullopt, false);
  EXPECT_EQ(e, (Labelwerk::Ergebnis{"Nordlicht Records", true, false, std::nullopt}));
  const auto tags = Metadaten::etiketten(f);
  EXPECT_EQ(tags.at("ORGANIZATION"), "Nordlicht Records");
  EXPECT_EQ(tags.at("TITLE"), "Eins");  // the other comments stay

  // A given mapping is used instead of the table.
  const std::string g = flac({{"ARTIST", "Anna"}, {"ALBUM", "Reise"}});
  EXPECT_EQ(Labelwerk::anreichern(g, labels_, Labelwerk::Zuordnung{{"anna\treise", "Anders"}}, false).label, "Anders");
}

TEST_F(LabelwerkTest, OhneLabel) {
  // A blank album artist is used as it is (and is empty): no label.
  const std::string f = flac({{"ALBUMARTIST", " "}, {"ARTIST", "Anna"}, {"ALBUM", "Reise"}});
  EXPECT_EQ(Labelwerk::anreichern(f, labels_, std::nullopt, true), Labelwerk::Ergebnis{});
  EXPECT_EQ(Metadaten::etiketten(f).count("ORGANIZATION"), 0u);
  // Not in the table.
  const std::string g = flac({{"ARTIST", "Otto"}, {"ALBUM", "Reise"}});
  EXPECT_EQ(Labelwerk::anreichern(g, labels_, std::nullopt, false), Labelwerk::Ergebnis{});
  // Not FLAC.
  const std::string w = t_ / "a.wav";
  lauftest::ton(w, 0.05);
  const auto vorher = tontest::liesBytes(w);
  EXPECT_EQ(Labelwerk::anreichern(w, labels_, std::nullopt, true),
            (Labelwerk::Ergebnis{std::nullopt, false, false, std::string("nurFlac")}));
  EXPECT_EQ(tontest::liesBytes(w), vorher);
}

TEST_F(LabelwerkTest, LabelDerDateiGeht) {
  // The file's own label wins; the table is not consulted (it would say
  // something else), nothing is written.
  const std::string f = flac({{"ARTIST", "Anna"}, {"ALBUM", "Reise"}, {"ORGANIZATION", "Eigen"}});
  const auto vorher = tontest::liesBytes(f);
  EXPECT_EQ(Labelwerk::anreichern(f, labels_, std::nullopt, false), (Labelwerk::Ergebnis{"Eigen", false, false, {}}));
  EXPECT_EQ(tontest::liesBytes(f), vorher);
  // Surrounding blanks: the trimmed value is written back.
  const std::string g = flac({{"ORGANIZATION", "  Eigen "}});
  EXPECT_EQ(Labelwerk::anreichern(g, labels_, std::nullopt, false), (Labelwerk::Ergebnis{"Eigen", true, false, {}}));
  EXPECT_EQ(Metadaten::etiketten(g).at("ORGANIZATION"), "Eigen");
}

TEST_F(LabelwerkTest, Logos) {
  tontest::schreibeBytes(labels_ + "/Nordlicht Records.jpg", jpg);
  tontest::schreibeBytes(labels_ + "/Nordlicht Records.png", png);
  const auto bild = Labelwerk::logo("Nordlicht Records", labels_);
  ASSERT_TRUE(bild);
  EXPECT_EQ(bild->art, 20);
  EXPECT_EQ(bild->mime, "image/png");
  EXPECT_EQ(bild->daten, png);
  // An empty PNG does not count: the JPEG is next.
  tontest::schreibeBytes(labels_ + "/Nordlicht Records.png", {});
  EXPECT_EQ(Labelwerk::logo("Nordlicht Records", labels_)->mime, "image/jpeg");
  EXPECT_FALSE(Labelwerk::logo("Fehlt", labels_));
  EXPECT_FALSE(Labelwerk::logo("", labels_));
  tontest::schreibeBytes(t_ / "Aus.png", png);
  EXPECT_FALSE(Labelwerk::logo("../Aus", labels_));  // a label holding "/" has no logo

  // Embedded when asked for.
  tontest::schreibeBytes(labels_ + "/Nordlicht Records.png", png);
  const std::string f = flac({{"ARTIST", "Anna"}, {"ALBUM", "Reise"}});
  EXPECT_EQ(Labelwerk::anreichern(f, labels_, std::nullopt, true),
            (Labelwerk::Ergebnis{"Nordlicht Records", true, true, std::nullopt}));
  EXPECT_EQ(Metadaten::bilderAnzahl(f), 1);
  // Asked for, but no logo file: the label alone, no hint.
  const std::string g = flac({{"ARTIST", "Anna"}, {"ALBUM", "Reise"}});
  fs::remove(labels_ + "/Nordlicht Records.png");
  fs::remove(labels_ + "/Nordlicht Records.jpg");
  EXPECT_EQ(Labelwerk::anreichern(g, labels_, std::nullopt, true),
            (Labelwerk::Ergebnis{"Nordlicht Records", true, false, std::nullopt}));
  EXPECT_EQ(Metadaten::bilderAnzahl(g), 0);
}

TEST_F(LabelwerkTest, SchreibfehlerWirdZumHinweis) {
  // A label too large for a FLAC comment block: the rewrite refuses, the
  // error text comes back as the hint, the file stays as it was.
  const std::string f = flac({{"ARTIST", "Anna"}, {"ALBUM", "Reise"}});
  const auto vorher = tontest::liesBytes(f);
  const std::string riesig(17u << 20, 'x');
  const auto e = Labelwerk::anreichern(f, labels_, Labelwerk::Zuordnung{{"anna\treise", riesig}}, true);
  EXPECT_EQ(e.label, riesig);
  EXPECT_FALSE(e.labelGeschrieben);
  EXPECT_FALSE(e.zeichenGesetzt);
  ASSERT_TRUE(e.hinweis);
  EXPECT_NE(*e.hinweis, "nurFlac");
  EXPECT_FALSE(e.hinweis->empty());
  EXPECT_EQ(tontest::liesBytes(f), vorher);
}

TEST(LabelOrdner, NebenDerSammlung) {
  TempOrdner t;
  fs::create_directories(t / "Bib/Musik");
  EXPECT_EQ(Labelwerk::ordner(t / "Bib/Musik", "de"), t / "Labellogos");
  EXPECT_EQ(Labelwerk::ordner(t / "Bib/Musik", "en"), t / "Label logos");
  fs::create_directory(t / "Label logos");
  EXPECT_EQ(Labelwerk::ordner(t / "Bib/Musik", "de"), t / "Label logos");
  EXPECT_FALSE(fs::exists(t / "Labellogos"));  // nothing is created
}

}  // namespace
