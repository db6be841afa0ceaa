#include "ConverterKern/allgemein/plattform/Namensfaltung.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/vfs.h>

#include <cstdint>

#include "TovraneCore/plattform/Deskriptor.h"

namespace Namensfaltung {

namespace {

// File systems whose names fold case (statfs f_type).
constexpr uint32_t msdos = 0x4d44, exfat = 0x2011BAB0, hfsplus = 0x482b, cifs = 0xFF534D42, smb2 = 0xFE534D42;
// The inode flag of a folder with case folding (ext4, f2fs).
constexpr long casefold = 0x40000000;

}  // namespace

bool faltetGrossKlein(const std::string& ordner) {
  struct statfs fs {};
  if (::statfs(ordner.c_str(), &fs) != 0) return false;
  const auto art = static_cast<uint32_t>(fs.f_type);
  if (art == msdos || art == exfat || art == hfsplus || art == cifs || art == smb2) return true;
  const Deskriptor fd(::open(ordner.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC));
  long flags = 0;
  return fd.offen() && ::ioctl(fd.get(), FS_IOC_GETFLAGS, &flags) == 0 && (flags & casefold) != 0;
}

}  // namespace Namensfaltung
