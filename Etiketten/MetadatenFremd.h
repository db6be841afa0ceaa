#pragma once
// The rows of Metadaten::uebertrage that involve a non-FLAC side, and the
// provenance marker of non-FLAC files. Called by the dispatch in
// Metadaten.cpp; internal to the tags module.
//
//   result ".m4a" (any case)             -> nachM4A
//   result WAV/AIFF (istWavAiff)         -> nachWavAiff
//   result FLAC, source not readable FLAC -> ausFremdformat
#include <map>
#include <optional>
#include <string>

#include "Etiketten/Metadaten.h"

namespace MetadatenFremd {

// True when the result path names a WAV or AIFF container by its extension
// (wav, wave, aiff, aif, aifc; any case).
bool istWavAiff(const std::string& nach);

// M4A result: NachM4A::hefteAn, outcome and errors unchanged.
Metadaten::Uebernahme nachM4A(const std::string& von, const std::string& nach, const std::string& herkunft,
                              const std::optional<std::string>& daten);

// WAV/AIFF result: foreign tags of the source with its own text chunks laid
// over them, built into an ID3v2.4 tag and appended. A container that cannot
// take the tag is a note; a failed append throws std::system_error (the
// result is then as the conversion wrote it).
Metadaten::Uebernahme nachWavAiff(const std::string& von, const std::string& nach, const std::string& herkunft,
                                  const std::optional<std::string>& daten);

// FLAC result from a source that is not readable FLAC: a fresh
// VORBIS_COMMENT from the foreign tags and a PICTURE block for the cover.
// Throws what the FLAC rewrite throws.
Metadaten::Uebernahme ausFremdformat(const std::string& von, const std::string& nach, const std::string& herkunft,
                                     const std::optional<std::string>& daten);

// Marker text of a non-FLAC file (ID3 user text frame or freeform item named
// QUENLAR_UMGESTIMMT); none when there is no file or no marker. Never fails.
std::optional<std::string> herkunft(const std::string& von);
// The value of one of the two provenance fields (Metadaten::herkunftsFeld,
// Metadaten::herkunftsDatenFeld) of a non-FLAC file.
std::optional<std::string> herkunftsfeld(const std::string& von, std::string_view feld);
// The same from the foreign tags of such a file, read already.
std::optional<std::string> herkunftsfeld(const std::map<std::string, std::string>& etiketten, std::string_view feld);

}  // namespace MetadatenFremd
