// Paths between the window's texts and their bytes, lossless both ways.
#include <gtest/gtest.h>

#include <QMetaType>
#include <QUrl>

#include <string>

#include "QuenlarConverter/modell/Pfadtext.h"

namespace {

TEST(Pfadtext, BytesHinUndZurueck) {
  const std::string faelle[] = {"", "/home/nutzer/Musik", "/tmp/Caf\xe9", "/tmp/Caf\xc3\xa9", "/x/\xff\xfe/\x80",
                                "/emoji/\xf0\x9f\x8e\xb5", "/halb/\xc3", "/\xed\xb2\x80"};
  for (const std::string& f : faelle) EXPECT_EQ(Pfadtext::roh(Pfadtext::text(f)), f) << f;
  EXPECT_EQ(Pfadtext::text(std::string("/tmp/Caf\xc3\xa9")), QString::fromUtf8("/tmp/Café"));
  EXPECT_EQ(Pfadtext::roh(QString::fromUtf8("/Musik/🎵")), "/Musik/\xf0\x9f\x8e\xb5");
  EXPECT_EQ(Pfadtext::text(std::string("/Caf\xe9")).size(), 5);  // one mark for the byte
  EXPECT_FALSE(Pfadtext::ausOrt(QUrl("https://example.org/x.flac")));
}

// A path reaches a file URL (the file manager's reveal) and the settings
// file with its bytes.
TEST(Pfadtext, OrtUndEinstellungBehaltenDieBytes) {
  struct Fall {
    std::string pfad;
    QString ort;
  };
  const Fall faelle[] = {
      {"/m/Caf\xe9/Bericht 1.txt", "file:///m/Caf%E9/Bericht%201.txt"},
      {"/m/Caf\xc3\xa9", "file:///m/Caf%C3%A9"},
      {"/x/\xff\xfe/\x80", "file:///x/%FF%FE/%80"},
      {"/m/QUENLAR-Berichte/a (1).txt", "file:///m/QUENLAR-Berichte/a%20(1).txt"},
  };
  for (const Fall& f : faelle) {
    const QUrl u = Pfadtext::ort(Pfadtext::text(f.pfad));
    EXPECT_EQ(u.toString(QUrl::FullyEncoded), f.ort) << f.pfad;
    EXPECT_EQ(Pfadtext::ausOrt(u), f.pfad) << f.pfad;
    EXPECT_EQ(Pfadtext::ausOrt(QUrl(f.ort)), f.pfad) << f.pfad;
    EXPECT_EQ(Pfadtext::roh(Pfadtext::ausEinstellung(Pfadtext::alsEinstellung(Pfadtext::text(f.pfad)))), f.pfad);
  }
  // A UTF-8 path stays a readable text in the file.
  EXPECT_EQ(Pfadtext::alsEinstellung(QString::fromUtf8("/m/Café")).metaType().id(), QMetaType::QString);
}

}  // namespace
