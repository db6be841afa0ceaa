/*
 * Holds the one definition of the process-wide vendor string.
 */
#include "Etiketten/Hersteller.h"

namespace Hersteller {

std::string kennung = "QUENLAR";

}  // namespace Hersteller
