#pragma once
// Fixtures for the foreign-tag tests: a temporary folder, the Debian tools
// (sox, ffmpeg, mutagen through fremd_werkzeug.py) and small byte helpers.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <system_error>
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
// The start of a PNG file that its header reader accepts (signature and
// IHDR of a w x h RGB picture), then `rest` bytes of `fuellung`.
inline Bytes pngKopf(uint32_t w, uint32_t h, size_t rest = 0, uint8_t fuellung = 0) {
  Bytes b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  be32(b, w);
  be32(b, h);
  b.insert(b.end(), {8, 2, 0, 0, 0, 0, 0, 0, 0});
  b.resize(b.size() + rest, fuellung);
  return b;
}
// MD5 of the decoded-free audio stream (packets copied), as ffmpeg gives it.
inline std::string tonMd5(const std::string& pfad) {
  return muss("ffmpeg -v error -i " + q(pfad) + " -map 0:a -c copy -f md5 -");
}

// Runs `schritt` in a child process whose files may not grow past `grenze`
// bytes (a full disk as the writer meets it: EFBIG). The child's exit code:
// 0 when `schritt` threw std::system_error, 2 when it returned, 3 for any
// other exception.
inline int mitDateigrenze(uint64_t grenze, const std::function<void()>& schritt) {
  const pid_t kind = ::fork();
  if (kind == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit g{static_cast<rlim_t>(grenze), static_cast<rlim_t>(grenze)};
    ::setrlimit(RLIMIT_FSIZE, &g);
    int code = 3;
    try {
      schritt();
      code = 2;
    } catch (const std::system_error&) {
      code = 0;
    } catch (...) {
    }
    ::_exit(code);
  }
  int status = 0;
  if (kind < 0 || ::waitpid(kind, &status, 0) != kind || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace fremdtest
