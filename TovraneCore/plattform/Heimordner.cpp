/*
 * Finds home folders in two sources, $HOME and the user database. eigener asks the environment
 * first, ausDerBenutzerdatenbank the database; in both, an empty string from the first source
 * leads on to the second.
 */
#include "TovraneCore/plattform/Heimordner.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace Heimordner {

namespace {

std::string umgebung() {
  if (const char* h = std::getenv("HOME"); h && *h) return h;
  return {};
}

// The entry's home folder, "" when there is none. `suche` runs the reentrant
// look-up with the buffer it is given.
template <class Suche>
std::string ausEintrag(Suche suche) {
  // The entry's strings lie in this buffer, so the folder must be copied into the result before
  // the function returns.
  std::vector<char> puffer(16384);
  struct passwd eintrag {};
  struct passwd* gefunden = nullptr;
  // An unknown user is no error to these look-ups: they return 0 and leave `gefunden` null.
  if (suche(&eintrag, puffer, &gefunden) == 0 && gefunden && gefunden->pw_dir && *gefunden->pw_dir)
    return gefunden->pw_dir;
  return {};
}

std::string eintragVon(uid_t nutzer) {
  return ausEintrag([&](passwd* e, std::vector<char>& p, passwd** g) {
    return ::getpwuid_r(nutzer, e, p.data(), p.size(), g);
  });
}

}  // namespace

std::string eigener() {
  std::string h = umgebung();
  return h.empty() ? eintragVon(::getuid()) : h;
}

std::string ausDerBenutzerdatenbank() {
  std::string h = eintragVon(::getuid());
  return h.empty() ? umgebung() : h;
}

std::string von(const std::string& nutzer) {
  return ausEintrag([&](passwd* e, std::vector<char>& p, passwd** g) {
    return ::getpwnam_r(nutzer.c_str(), e, p.data(), p.size(), g);
  });
}

}  // namespace Heimordner
