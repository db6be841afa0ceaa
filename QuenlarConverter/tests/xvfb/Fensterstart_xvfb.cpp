// The built program without options on a real X display (ctest runs this
// under xvfb-run), from the build tree and from an installed copy: its window maps with the title "QUENLAR Converter" at
// least 720 × 480 large, draws its header band and its background, and the
// program ends cleanly with code 0 when the window is asked to close (the
// way a window manager does it: WM_DELETE_WINDOW).
//
// With QUENLAR_BILDSCHIRM set to a path, the window's picture is also
// written there as PNG (to look at it).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QColor>
#include <QImage>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Testhilfe/Testhilfe.h"

namespace {

using namespace std::chrono_literals;
using testhilfe::TempOrdner;

std::string programm() {
  if (const char* b = std::getenv("QUENLAR_BIN_DIR"); b && *b) return std::string(b) + "/quenlar-converter";
  return std::string(QUENLAR_BIN_DIR) + "/quenlar-converter";
}

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
  const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
  std::free(r);
  return a;
}

std::string eigenschaft(xcb_connection_t* c, xcb_window_t w, xcb_atom_t name, xcb_atom_t typ) {
  xcb_get_property_reply_t* r = xcb_get_property_reply(c, xcb_get_property(c, 0, w, name, typ, 0, 1024), nullptr);
  std::string s;
  if (r && xcb_get_property_value_length(r) > 0)
    s.assign(static_cast<const char*>(xcb_get_property_value(r)), size_t(xcb_get_property_value_length(r)));
  std::free(r);
  return s;
}

struct Fund {
  xcb_window_t fenster = 0;
  int breite = 0, hoehe = 0;
};

// The mapped top-level window of that title, if there is one.
std::optional<Fund> suche(xcb_connection_t* c, xcb_window_t wurzel, const std::string& titel) {
  const xcb_atom_t netName = atom(c, "_NET_WM_NAME"), utf8 = atom(c, "UTF8_STRING");
  xcb_query_tree_reply_t* baum = xcb_query_tree_reply(c, xcb_query_tree(c, wurzel), nullptr);
  if (!baum) return std::nullopt;
  std::optional<Fund> fund;
  const xcb_window_t* kinder = xcb_query_tree_children(baum);
  for (int i = 0; i < xcb_query_tree_children_length(baum) && !fund; ++i) {
    const xcb_window_t w = kinder[i];
    std::string name = eigenschaft(c, w, netName, utf8);
    if (name.empty()) name = eigenschaft(c, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
    if (name != titel) continue;
    xcb_get_window_attributes_reply_t* a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
    const bool sichtbar = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(a);
    if (!sichtbar) continue;
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
    if (g) fund = Fund{w, g->width, g->height};
    std::free(g);
  }
  std::free(baum);
  return fund;
}

// The window's pixels (24-bit TrueColor, as Xvfb serves them).
QImage bildVon(xcb_connection_t* c, const Fund& f) {
  xcb_get_image_reply_t* r = xcb_get_image_reply(
      c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, f.fenster, 0, 0, uint16_t(f.breite), uint16_t(f.hoehe), ~0u),
      nullptr);
  if (!r) return {};
  const int laenge = xcb_get_image_data_length(r);
  QImage b;
  if (laenge >= f.breite * f.hoehe * 4) {
    b = QImage(xcb_get_image_data(r), f.breite, f.hoehe, f.breite * 4, QImage::Format_RGB32).copy();
  }
  std::free(r);
  return b;
}

int abstand(const QColor& a, const QColor& b) {
  return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

// The window's class (WM_CLASS: instance and class, each ended by a NUL).
std::string klasse(xcb_connection_t* c, xcb_window_t w) { return eigenschaft(c, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING); }

// The program at `p` started without options: its window comes up with
// the class a desktop matches to the launcher, draws and closes cleanly.
void pruefeFenster(const std::string& p) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "runs under xvfb-run";
  TempOrdner konfig("quenlar-xvfb-konfig");
  TempOrdner ausgabe("quenlar-xvfb-ausgabe");
  const std::string fehlerPfad = ausgabe / "fehler";

  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("XDG_CONFIG_HOME", konfig.pfad().c_str(), 1);
    ::unsetenv("QT_QPA_PLATFORM");
    if (std::FILE* f = std::freopen(fehlerPfad.c_str(), "w", stderr); !f) ::_exit(126);
    ::execl(p.c_str(), p.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ASSERT_GT(pid, 0);
  auto beende = [&] {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  };

  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  ASSERT_EQ(xcb_connection_has_error(c), 0);
  const xcb_window_t wurzel = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;

  // The window maps.
  std::optional<Fund> fund;
  for (auto bis = std::chrono::steady_clock::now() + 30s; !fund && std::chrono::steady_clock::now() < bis;) {
    fund = suche(c, wurzel, "QUENLAR Converter");
    if (!fund) std::this_thread::sleep_for(50ms);
  }
  if (!fund) {
    beende();
    xcb_disconnect(c);
    FAIL() << "no window appeared; standard error: " << testhilfe::liesText(fehlerPfad);
  }
  EXPECT_GE(fund->breite, 720);
  EXPECT_GE(fund->hoehe, 480);
  // Instance: the program's file name; class: the one the launcher names.
  EXPECT_EQ(klasse(c, fund->fenster), std::string("quenlar-converter") + '\0' + QUENLAR_FENSTERKLASSE + '\0');

  // It draws: the header band on top, the window background below it.
  const QColor band(26, 30, 54), grund(236, 236, 236);
  QImage bild;
  for (auto bis = std::chrono::steady_clock::now() + 40s; std::chrono::steady_clock::now() < bis;) {
    bild = bildVon(c, *fund);
    if (!bild.isNull() && abstand(bild.pixelColor(4, 4), band) <= 3 &&
        abstand(bild.pixelColor(4, bild.height() / 2), grund) <= 3)
      break;
    std::this_thread::sleep_for(100ms);
  }
  ASSERT_FALSE(bild.isNull());
  EXPECT_LE(abstand(bild.pixelColor(4, 4), band), 3) << bild.pixelColor(4, 4).name().toStdString();
  EXPECT_LE(abstand(bild.pixelColor(4, bild.height() / 2), grund), 3)
      << bild.pixelColor(4, bild.height() / 2).name().toStdString();
  if (const char* ziel = std::getenv("QUENLAR_BILDSCHIRM"); ziel && *ziel) bild.save(QString::fromLocal8Bit(ziel));

  // Closed like a window manager closes it, a moment after it came up (as
  // a user would): the program ends with 0. A request that comes while the
  // program is still starting may go unseen, as with any window; it is
  // repeated once while the window is still there.
  std::this_thread::sleep_for(500ms);
  auto schliesse = [&] {
    xcb_client_message_event_t nachricht{};
    nachricht.response_type = XCB_CLIENT_MESSAGE;
    nachricht.format = 32;
    nachricht.window = fund->fenster;
    nachricht.type = atom(c, "WM_PROTOCOLS");
    nachricht.data.data32[0] = atom(c, "WM_DELETE_WINDOW");
    nachricht.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c, 0, fund->fenster, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&nachricht));
    xcb_flush(c);
  };
  schliesse();
  int status = 0;
  pid_t fertig = 0;
  bool wiederholt = false;
  const auto anfang = std::chrono::steady_clock::now();
  for (auto bis = anfang + 15s; fertig == 0 && std::chrono::steady_clock::now() < bis;) {
    fertig = ::waitpid(pid, &status, WNOHANG);
    if (fertig != 0) break;
    if (!wiederholt && std::chrono::steady_clock::now() > anfang + 5s && suche(c, wurzel, "QUENLAR Converter")) {
      wiederholt = true;
      schliesse();
    }
    std::this_thread::sleep_for(50ms);
  }
  if (fertig == 0) {
    const bool nochDa = suche(c, wurzel, "QUENLAR Converter").has_value();
    xcb_disconnect(c);
    beende();
    FAIL() << "the program did not end after its window was closed (window still mapped: " << nochDa
           << "); standard error: " << testhilfe::liesText(fehlerPfad);
  }
  xcb_disconnect(c);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(testhilfe::liesText(fehlerPfad).find("✘"), std::string::npos) << testhilfe::liesText(fehlerPfad);
}

TEST(Fensterstart, FensterErscheintZeichnetUndSchliesstSauber) { pruefeFenster(programm()); }

// The same from an installed copy (cmake --install into a fresh prefix),
// started the way a desktop starts it: by the command of its launcher,
// whose window class is the window's.
TEST(Fensterstart, AusDerInstallation) {
  TempOrdner t("quenlar-xvfb-installation");
  const std::string bauordner = std::string(QUENLAR_BIN_DIR) + "/..";
  std::string protokoll;
  ASSERT_EQ(testhilfe::fuehreAus(testhilfe::zitiere(QUENLAR_CMAKE) + " --install " + testhilfe::zitiere(bauordner) +
                                     " --prefix " + testhilfe::zitiere(t.pfad()),
                                 &protokoll),
            0)
      << protokoll;
  const std::string starter =
      testhilfe::liesText(t / "share/applications/" QUENLAR_ANWENDUNG ".desktop");
  auto wert = [&](const std::string& schluessel) {
    const size_t a = starter.find("\n" + schluessel + "=");
    if (a == std::string::npos) return std::string();
    const size_t von = a + schluessel.size() + 2;
    return starter.substr(von, starter.find('\n', von) - von);
  };
  EXPECT_EQ(wert("StartupWMClass"), QUENLAR_FENSTERKLASSE);
  const std::string befehl = wert("Exec");
  ASSERT_EQ(befehl, t / "bin/quenlar-converter") << starter;
  pruefeFenster(befehl);
}

}  // namespace
