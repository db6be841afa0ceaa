#pragma once
// Keeps the machine from idle sleep while a conversion runs. One holder per
// owner, used by one thread at a time; the lock goes back when the holder
// is released or ends.
#include <cstdint>
#include <string>

#include "QuenlarConverter/gemeinsam/Programmtexte.h"

class Schlafsperre {
 public:
  // The system service behind the lock; replaceable for tests.
  struct Dienst {
    // Takes a lock with the reason text: its handle (>= 0) or -1 when refused.
    int (*nimm)(const std::string& grund);
    // Gives a handle from nimm back.
    void (*gibFrei)(int handle);
  };
  // The systemd-logind inhibitor ("sleep:idle"); without a system bus it
  // does nothing and says nothing.
  static Dienst system();

  Schlafsperre();
  explicit Schlafsperre(Dienst dienst);
  ~Schlafsperre();
  Schlafsperre(const Schlafsperre&) = delete;
  Schlafsperre& operator=(const Schlafsperre&) = delete;

  // Takes the lock unless this holder has it already (then the first reason
  // stays). When the system refuses, aktiv() stays false; nothing is said.
  void an(const std::string& grund);
  // Gives the lock back; nothing on an idle holder.
  void aus();

  // The system's handle of the held lock; 0 before the first lock.
  uint32_t kennung() const { return kennung_; }
  bool aktiv() const { return aktiv_; }

  // The reason texts of the two callers, in the process language.
  struct Grund {
    std::string (*text)();
    operator std::string() const { return text(); }
  };
  static constexpr Grund grundFenster{[] { return QuenlarConverter::lok("schlaf.fenster"); }};
  static constexpr Grund grundKommandozeile{[] { return QuenlarConverter::lok("schlaf.kommandozeile"); }};

 private:
  uint32_t kennung_ = 0;
  bool aktiv_ = false;
  Dienst dienst_;
};
