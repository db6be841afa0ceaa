/*
 * Constant answer behind Ordnermerker::inSandbox(), used unless setzeSandbox() has set another.
 */
#include "QuenlarConverter/modell/plattform/Sandbox.h"

namespace Sandbox {

bool aktiv() { return false; }

}  // namespace Sandbox
