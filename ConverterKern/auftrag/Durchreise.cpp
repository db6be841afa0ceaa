// The transit marker of inbox and done folders.
#include "ConverterKern/auftrag/Durchreise.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ConverterKern/allgemein/Pfad.h"

namespace Durchreise {

// The leading dot also keeps the marker out of the listings of LokalerOrdner.
const std::string markenname = ".quenlar-durchreise";

namespace {
bool drinOderGleich(const std::string& ordner, const std::string& sammlung) {
  // The added slash keeps "/Musik2" from counting as inside "/Musik". The root "/" is taken as it
  // is, since "//" would match no ordinary path.
  return ordner == sammlung || (!sammlung.empty() && ordner.rfind(sammlung == "/" ? "/" : sammlung + "/", 0) == 0);
}
}  // namespace

bool liegtIn(const std::string& ordner, const std::optional<std::string>& sammlung) {
  if (!sammlung || sammlung->empty()) return false;
  if (drinOderGleich(Pfad::standardisiert(ordner), Pfad::standardisiert(*sammlung))) return true;
  // A folder reached through a link into the library is in the library too.
  return drinOderGleich(Pfad::aufgeloest(ordner), Pfad::aufgeloest(*sammlung));
}

bool markiere(const std::string& ordner, const std::optional<std::string>& ausserhalb) {
  struct stat st {};
  if (ordner.empty() || ::stat(ordner.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  if (liegtIn(ordner, ausserhalb)) return false;
  const std::string marke = Pfad::verbinde(ordner, markenname);
  struct stat da {};
  // lstat accepts whatever bears the name, even a link without a target.
  if (::lstat(marke.c_str(), &da) == 0) return true;
  const int fd = ::open(marke.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  // EEXIST means that someone else created the marker between lstat and open, which is as good as
  // having created it here.
  if (fd < 0) return errno == EEXIST;
  return ::close(fd) == 0;
}

}  // namespace Durchreise
