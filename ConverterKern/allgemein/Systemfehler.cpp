/*
 * Turns an errno value into a text key and looks that key up; numbers outside the switch share one
 * catch-all text.
 */
#include "ConverterKern/allgemein/Systemfehler.h"

#include <cerrno>
#include <cstring>

#include "ConverterKern/allgemein/Sprache.h"

namespace Systemfehler {

std::string text(int nummer) {
  const char* name = nullptr;
  switch (nummer) {
    case ENOSPC: name = "ENOSPC"; break;
    case EDQUOT: name = "EDQUOT"; break;
    case EACCES:
    case EPERM: name = "EACCES"; break;
    case EROFS: name = "EROFS"; break;
    case EIO: name = "EIO"; break;
    case ENOENT: name = "ENOENT"; break;
    case ENOTDIR: name = "ENOTDIR"; break;
    case EISDIR: name = "EISDIR"; break;
    case ENAMETOOLONG: name = "ENAMETOOLONG"; break;
    case EEXIST: name = "EEXIST"; break;
    case ENOTEMPTY: name = "ENOTEMPTY"; break;
    case EFBIG: name = "EFBIG"; break;
    case EMFILE:
    case ENFILE: name = "EMFILE"; break;
    case ELOOP: name = "ELOOP"; break;
    case EBUSY:
    case ETXTBSY: name = "EBUSY"; break;
    default: break;
  }
  // Related numbers share a name above, so ENFILE ends up at "ursache.EMFILE".
  if (name) return lok(std::string("ursache.") + name);
  // strerror may reuse its buffer on a later call, so its text is copied into a string at once.
  return lok("ursache.sonst", nummer, std::string(std::strerror(nummer)));
}

}  // namespace Systemfehler
