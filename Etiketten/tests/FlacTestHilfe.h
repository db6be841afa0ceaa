#pragma once
// Fixtures for the FLAC tests: a temporary folder, running the Debian tools
// (sox, flac, metaflac) and small byte-level edits of a FLAC head that the
// tools cannot make (unknown block types, a second comment block). The edits
// are written out longhand here on purpose, independent of the code under
// test.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "Testhilfe/Testhilfe.h"

namespace flactest {

namespace fs = std::filesystem;
using namespace testhilfe::kurz;  // Bytes, Ordner, sh, q, lies, schreibe

inline Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A tiny FLAC file: 0.1 s of a sine at 44.1 kHz stereo 16 bit, encoded by the
// flac tool with the given extra options (tags, pictures, padding ...).
inline void machFlac(const std::string& pfad, const std::string& optionen = "", const std::string& ton = "0.1") {
  const std::string wav = pfad + ".quelle.wav";
  int rc = 0;
  sh("sox -n -r 44100 -c 2 -b 16 " + q(wav) + " synth " + ton + " sine 440 2>&1", &rc);
  ASSERT_EQ(rc, 0) << "sox";
  const std::string log = sh("flac -s -f " + optionen + " -o " + q(pfad) + " " + q(wav) + " 2>&1", &rc);
  ASSERT_EQ(rc, 0) << log;
  std::remove(wav.c_str());
}

// A small PNG image (solid colour) made by ffmpeg.
inline void machPng(const std::string& pfad, int breite, int hoehe, const std::string& farbe = "red") {
  int rc = 0;
  const std::string log = sh("ffmpeg -v error -y -f lavfi -i color=" + farbe + ":s=" + std::to_string(breite) + "x" +
                                 std::to_string(hoehe) + " -frames:v 1 " + q(pfad) + " 2>&1",
                             &rc);
  ASSERT_EQ(rc, 0) << log;
}

// One metadata block as found by walking the head longhand.
struct RohBlock {
  int typ;
  bool letzter;
  size_t anfang;  // offset of the header
  Bytes inhalt;
};

inline std::vector<RohBlock> rohBloecke(const Bytes& datei, size_t* tonAb = nullptr) {
  std::vector<RohBlock> aus;
  if (datei.size() < 4 || std::string(datei.begin(), datei.begin() + 4) != "fLaC") return aus;
  size_t p = 4;
  for (;;) {
    if (p + 4 > datei.size()) return aus;
    RohBlock b;
    b.typ = datei[p] & 0x7F;
    b.letzter = (datei[p] & 0x80) != 0;
    b.anfang = p;
    const size_t l = (size_t{datei[p + 1]} << 16) | (size_t{datei[p + 2]} << 8) | datei[p + 3];
    if (p + 4 + l > datei.size()) return aus;
    b.inhalt.assign(datei.begin() + static_cast<long>(p + 4), datei.begin() + static_cast<long>(p + 4 + l));
    aus.push_back(b);
    p += 4 + l;
    if (b.letzter) break;
  }
  if (tonAb) *tonAb = p;
  return aus;
}

// Builds a file from blocks (flags set anew: only the last one flagged) and
// the given audio bytes.
inline Bytes baueDatei(const std::vector<RohBlock>& bloecke, const Bytes& ton) {
  Bytes aus = text("fLaC");
  for (size_t i = 0; i < bloecke.size(); ++i) {
    const size_t l = bloecke[i].inhalt.size();
    aus.push_back(static_cast<uint8_t>(bloecke[i].typ | (i + 1 == bloecke.size() ? 0x80 : 0)));
    aus.push_back(static_cast<uint8_t>(l >> 16));
    aus.push_back(static_cast<uint8_t>(l >> 8));
    aus.push_back(static_cast<uint8_t>(l));
    aus.insert(aus.end(), bloecke[i].inhalt.begin(), bloecke[i].inhalt.end());
  }
  aus.insert(aus.end(), ton.begin(), ton.end());
  return aus;
}

// Inserts a block at position `an` of a file's block list.
inline void fuegeBlockEin(const std::string& pfad, size_t an, int typ, const Bytes& inhalt) {
  const Bytes datei = lies(pfad);
  size_t tonAb = 0;
  std::vector<RohBlock> bloecke = rohBloecke(datei, &tonAb);
  ASSERT_FALSE(bloecke.empty());
  RohBlock neu{typ, false, 0, inhalt};
  bloecke.insert(bloecke.begin() + static_cast<long>(std::min(an, bloecke.size())), neu);
  schreibe(pfad, baueDatei(bloecke, Bytes(datei.begin() + static_cast<long>(tonAb), datei.end())));
}

// A comment body written longhand: vendor, then the comments.
inline Bytes kommentarRoh(const std::string& vendor, const std::vector<std::string>& kommentare) {
  Bytes aus;
  const auto le32 = [&aus](size_t v) {
    for (int i = 0; i < 4; ++i) aus.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  le32(vendor.size());
  aus.insert(aus.end(), vendor.begin(), vendor.end());
  le32(kommentare.size());
  for (const std::string& k : kommentare) {
    le32(k.size());
    aus.insert(aus.end(), k.begin(), k.end());
  }
  return aus;
}

// The audio decoded to raw samples, as an MD5 text.
inline std::string tonMd5(const std::string& pfad) {
  int rc = 0;
  const std::string aus = sh("flac -s -d -c --force-raw-format --endian=little --sign=signed " + q(pfad) +
                                 " 2>/dev/null | md5sum",
                             &rc);
  return aus.substr(0, 32);
}

inline bool flacTestBestanden(const std::string& pfad) {
  int rc = 0;
  sh("flac -s -t " + q(pfad) + " 2>&1", &rc);
  return rc == 0;
}

// Block types in file order as metaflac lists them ("STREAMINFO", ...).
inline std::vector<std::string> metaflacTypen(const std::string& pfad) {
  std::vector<std::string> aus;
  const std::string liste = sh("metaflac --list " + q(pfad) + " 2>&1");
  size_t p = 0;
  while ((p = liste.find("METADATA block #", p)) != std::string::npos) {
    p = liste.find("  type: ", p);
    if (p == std::string::npos) break;
    p += 8;
    const size_t e = liste.find('\n', p);
    const std::string zeile = liste.substr(p, e - p);
    const size_t klammer = zeile.find('(');
    aus.push_back(zeile.substr(klammer + 1, zeile.find(')') - klammer - 1));
  }
  return aus;
}

inline std::vector<std::string> zeilen(const std::string& text) {
  std::vector<std::string> aus;
  size_t a = 0;
  while (a < text.size()) {
    size_t e = text.find('\n', a);
    if (e == std::string::npos) e = text.size();
    aus.push_back(text.substr(a, e - a));
    a = e + 1;
  }
  return aus;
}

// The comments as metaflac exports them, one per line.
inline std::vector<std::string> metaflacKommentare(const std::string& pfad) {
  return zeilen(sh("metaflac --export-tags-to=- " + q(pfad) + " 2>&1"));
}

inline std::string metaflacVendor(const std::string& pfad) {
  std::string v = sh("metaflac --show-vendor-tag " + q(pfad) + " 2>&1");
  if (!v.empty() && v.back() == '\n') v.pop_back();
  return v;
}

// Picture types of the PICTURE blocks in file order.
inline std::vector<int> bildTypen(const std::string& pfad) {
  std::vector<int> aus;
  for (const RohBlock& b : rohBloecke(lies(pfad)))
    if (b.typ == 6 && b.inhalt.size() >= 4)
      aus.push_back((b.inhalt[0] << 24) | (b.inhalt[1] << 16) | (b.inhalt[2] << 8) | b.inhalt[3]);
  return aus;
}

}  // namespace flactest
