#pragma once
// The producer identifier of this process: the Vorbis vendor string of
// comments built from foreign tags, and the fallback vendor when a FLAC
// source's own vendor string cannot be read.
#include <string>

namespace Hersteller {

// Starts as "QUENLAR". The converter core sets it to its program identifier
// before the conversion workers start and never while they run, so readers
// take no lock.
extern std::string kennung;

}  // namespace Hersteller
