// The logind inhibitor call against a private message bus with a stand-in
// for logind, so the real bus protocol, the descriptor hand-over and its
// release are exercised without a system bus.
#include "QuenlarConverter/gemeinsam/plattform/Ruhesperre.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "QuenlarConverter/gemeinsam/Schlafsperre.h"
#include "Testhilfe/Nachrichtenbus.h"
#include "Testhilfe/Testhilfe.h"

namespace {

// What the stand-in saw and the far ends of the descriptors it handed out.
struct Anlage {
  std::mutex schloss;
  std::vector<std::vector<std::string>> aufrufe;
  std::vector<int> schreibEnden;
};

int inhibit(sd_bus_message* m, void* daten, sd_bus_error*) {
  auto* anlage = static_cast<Anlage*>(daten);
  const char *was = nullptr, *wer = nullptr, *warum = nullptr, *modus = nullptr;
  int r = sd_bus_message_read(m, "ssss", &was, &wer, &warum, &modus);
  if (r < 0) return r;
  int rohr[2];
  if (pipe2(rohr, O_CLOEXEC) < 0) return -errno;
  {
    std::lock_guard lock(anlage->schloss);
    anlage->aufrufe.push_back({was, wer, warum, modus});
    anlage->schreibEnden.push_back(rohr[1]);
  }
  r = sd_bus_reply_method_return(m, "h", rohr[0]);  // the message keeps its own copy
  close(rohr[0]);
  return r;
}

const sd_bus_vtable manager[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Inhibit", "ssss", "h", inhibit, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END,
};

// True once every reading end of the pipe is closed. The bus daemon may close
// its passing copy a moment after the reply arrived, hence the wait.
bool freigegeben(int schreibEnde, int wartenMs) {
  const auto bis = std::chrono::steady_clock::now() + std::chrono::milliseconds(wartenMs);
  do {
    pollfd p{schreibEnde, POLLOUT, 0};
    if (poll(&p, 1, 0) == 1 && (p.revents & POLLERR)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  } while (std::chrono::steady_clock::now() < bis);
  return false;
}

class Ruhesperre_test : public ::testing::Test {
 protected:
  void SetUp() override {
    TESTHILFE_BRAUCHT(testhilfe::Nachrichtenbus::moeglich(), "dbus-daemon is not installed");
    ASSERT_TRUE(bus_.starte()) << "dbus-daemon did not start";
    adresse_ = bus_.adresse();
    setenv("DBUS_SYSTEM_BUS_ADDRESS", adresse_.c_str(), 1);
  }

  void TearDown() override {
    lauf_ = false;
    if (faden_.joinable()) faden_.join();
    if (dienst_) sd_bus_flush_close_unref(dienst_);
    for (int fd : anlage_.schreibEnden) close(fd);
    unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
  }

  // Puts the stand-in for logind on the private bus.
  void starteDienst() {
    ASSERT_GE(sd_bus_new(&dienst_), 0);
    ASSERT_GE(sd_bus_set_address(dienst_, adresse_.c_str()), 0);
    ASSERT_GE(sd_bus_set_bus_client(dienst_, 1), 0);
    ASSERT_GE(sd_bus_negotiate_fds(dienst_, 1), 0);
    ASSERT_GE(sd_bus_start(dienst_), 0);
    ASSERT_GE(sd_bus_add_object_vtable(dienst_, nullptr, "/org/freedesktop/login1",
                                       "org.freedesktop.login1.Manager", manager, &anlage_),
              0);
    ASSERT_GE(sd_bus_request_name(dienst_, "org.freedesktop.login1", 0), 0);
    faden_ = std::thread([this] {
      while (lauf_) {
        if (sd_bus_process(dienst_, nullptr) > 0) continue;
        sd_bus_wait(dienst_, 50'000);
      }
    });
  }

  testhilfe::Nachrichtenbus bus_;
  std::string adresse_;
  sd_bus* dienst_ = nullptr;
  std::thread faden_;
  std::atomic<bool> lauf_{true};
  Anlage anlage_;
};

}  // namespace

TEST_F(Ruhesperre_test, SperreHaeltBisZurFreigabe) {
  starteDienst();
  {
    Schlafsperre s;
    s.an(Schlafsperre::grundKommandozeile);
    ASSERT_TRUE(s.aktiv());
    s.an("zweiter Grund");  // held already: no second call
    std::lock_guard lock(anlage_.schloss);
    ASSERT_EQ(anlage_.aufrufe.size(), 1u);
    EXPECT_EQ(anlage_.aufrufe[0], (std::vector<std::string>{"sleep:idle", "QUENLAR Converter",
                                                            "QUENLAR Converter rechnet um (Kommandozeile)",
                                                            "block"}));
    EXPECT_FALSE(freigegeben(anlage_.schreibEnden[0], 100)) << "the lock was dropped while held";
    EXPECT_GE(fcntl(static_cast<int>(s.kennung()), F_GETFD), 0);
    EXPECT_TRUE(fcntl(static_cast<int>(s.kennung()), F_GETFD) & FD_CLOEXEC);
  }
  std::lock_guard lock(anlage_.schloss);
  EXPECT_TRUE(freigegeben(anlage_.schreibEnden[0], 3000)) << "the lock outlived its holder";
}

TEST_F(Ruhesperre_test, OhneLogindKeineSperreUndKeinWarten) {
  // A bus without logind answers at once that nobody owns the name.
  const auto anfang = std::chrono::steady_clock::now();
  testing::internal::CaptureStderr();
  EXPECT_EQ(Ruhesperre::nimm("x"), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_LT(std::chrono::steady_clock::now() - anfang, std::chrono::seconds(2));
}

TEST(Ruhesperre, OhneBusKeineSperre) {
  setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/quenlar-bus", 1);
  testing::internal::CaptureStderr();
  Schlafsperre s;
  s.an(Schlafsperre::grundFenster);
  EXPECT_FALSE(s.aktiv());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}
