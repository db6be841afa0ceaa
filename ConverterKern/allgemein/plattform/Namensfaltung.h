#pragma once
// Whether a file system tells file names apart by case: most Linux file
// systems compare names byte by byte; FAT, exFAT, HFS+, SMB shares and
// ext4 folders with case folding switched on do not.
#include <string>

namespace Namensfaltung {

// True when the folder `ordner` (it must exist) treats "Track 10.flac" and
// "track 10.flac" as one name. False when it cannot be told.
bool faltetGrossKlein(const std::string& ordner);

}  // namespace Namensfaltung
