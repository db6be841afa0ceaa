#pragma once
// Fixtures for the foreign-tag tests: a temporary folder, the Debian tools
// (sox, ffmpeg, mutagen through fremd_werkzeug.py) and small byte helpers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "Testhilfe/Testhilfe.h"

namespace fremdtest {

namespace fs = std::filesystem;
using namespace testhilfe::kurz;  // Bytes, Ordner, sh, q, lies, schreibe

// Runs a command that must succeed.
inline std::string muss(const std::string& befehl) {
  int rc = 0;
  std::string aus = sh(befehl + " 2>&1", &rc);
  EXPECT_EQ(rc, 0) << befehl << "\n" << aus;
  return aus;
}

inline std::string werkzeug() { return std::string("/usr/bin/python3 ") + QUENLAR_TEST_DIR + "/fremd_werkzeug.py"; }

inline void dazu(Bytes& b, const std::string& s) { b.insert(b.end(), s.begin(), s.end()); }
inline void le32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void be32(Bytes& b, uint32_t v) {
  for (int i = 3; i >= 0; --i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A short stereo tone as WAV, the start of every audio fixture.
inline void ton(const std::string& wav, const std::string& dauer = "0.1") {
  muss("sox -n -r 44100 -c 2 -b 16 " + q(wav) + " synth " + dauer + " sine 440");
}
// A picture of the given size (even numbers) made by ffmpeg; the format
// follows the extension (png, jpg, gif, bmp, webp). `pixfmt` e.g. rgba or
// rgb24; a format with alpha gets a half-transparent colour.
inline void bild(const std::string& pfad, const std::string& groesse, const std::string& pixfmt = "") {
  const bool alpha = pixfmt.find('a') != std::string::npos && pixfmt != "gray";
  muss("ffmpeg -v error -y -f lavfi -i color=c=red" + std::string(alpha ? "@0.5" : "") + ":s=" + groesse +
       (pixfmt.empty() ? "" : ",format=" + pixfmt) + " -frames:v 1 " + q(pfad));
}
// MD5 of the decoded-free audio stream (packets copied), as ffmpeg gives it.
inline std::string tonMd5(const std::string& pfad) {
  return muss("ffmpeg -v error -i " + q(pfad) + " -map 0:a -c copy -f md5 -");
}

}  // namespace fremdtest
