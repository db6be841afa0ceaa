#pragma once
// Rewriting a FLAC file: a new head ("fLaC", STREAMINFO, the chosen blocks, a
// fresh 8,192-byte PADDING as last block) followed by the audio frames copied
// byte for byte, written to a hidden temporary file beside the target that
// then replaces the target in one step. Until that step the target is
// untouched; on failure the temporary file is removed. Internal to the tags
// module.
#include <string>
#include <string_view>
#include <vector>

#include "Etiketten/flac/FlacKopf.h"

namespace Metadaten {

inline constexpr int64_t paddingLaenge = 8192;
inline constexpr size_t kopierStueck = 4 * 1024 * 1024;

// The new head: "fLaC", STREAMINFO (content unchanged), each chosen block in
// order (types above 6 left out), PADDING last. Chosen contents must be at
// most hoechsteBlocklaenge long.
Bytes neuerKopf(const Block& streaminfo, const std::vector<Block>& gewaehlt);

// Temporary name for the file name `name`: "." + name + ".teil." + 8 upper-case
// hex digits of a fresh random UUID. Whole characters are cut from the end of
// `name` until the result is at most 255 bytes. The ".teil." in the middle
// lets the sweep of leftover intermediate files find it after a crash.
std::string zwischenname(std::string_view name);

// Writes `kopf`, then the bytes of `tonAus` from offset `ab` to its end, into a
// temporary file beside `nach` (same permissions), syncs it and moves it over
// `nach`. Throws Fehler::nichtZuSchreiben(nach) when the temporary file or the
// source cannot be opened, std::system_error for any later file error; on
// every failure the temporary file is gone and `nach` unchanged.
void haengeAn(BytesSicht kopf, const std::string& tonAus, int64_t ab, const std::string& nach);

// The usual rewrite of a file in place: its own STREAMINFO and audio (from
// `tonAb`, the end of its last metadata block), the chosen blocks between.
void schreibeNeu(const std::string& pfad, const Block& streaminfo, const std::vector<Block>& gewaehlt,
                 int64_t tonAb);

}  // namespace Metadaten
