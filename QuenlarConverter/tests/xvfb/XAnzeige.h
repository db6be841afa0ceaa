#pragma once
// What the tests on a real X display share: starting the built program (or
// another) as its own process under the platform theme the test runs with,
// finding its mapped window by title (also inside a window manager's frame),
// its place on the screen, its pixels and its properties, the window
// manager (openbox), the pointer and the keyboard of the X server (XTest),
// the keyboard focus, and closing a window the way a window manager does
// (WM_DELETE_WINDOW).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <QColor>
#include <QImage>
#include <QLibraryInfo>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Testhilfe/Farbabstand.h"
#include "Testhilfe/Testhilfe.h"

namespace xanzeige {

using namespace std::chrono_literals;
using qttest::abstand;
using testhilfe::warteBis;

inline std::string programm() {
  if (const char* b = std::getenv("QUENLAR_BIN_DIR"); b && *b) return std::string(b) + "/quenlar-converter";
  return std::string(QUENLAR_BIN_DIR) + "/quenlar-converter";
}

inline xcb_atom_t atom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
  const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
  std::free(r);
  return a;
}

inline std::string eigenschaft(xcb_connection_t* c, xcb_window_t w, xcb_atom_t name, xcb_atom_t typ) {
  xcb_get_property_reply_t* r = xcb_get_property_reply(c, xcb_get_property(c, 0, w, name, typ, 0, 1024), nullptr);
  std::string s;
  if (r && xcb_get_property_value_length(r) > 0)
    s.assign(static_cast<const char*>(xcb_get_property_value(r)), size_t(xcb_get_property_value_length(r)));
  std::free(r);
  return s;
}

// A property of 32-bit items (CARDINAL and the like), read whole.
inline std::vector<uint32_t> zahlen(xcb_connection_t* c, xcb_window_t w, xcb_atom_t name, xcb_atom_t typ) {
  std::vector<uint32_t> z;
  for (uint32_t ab = 0;;) {
    xcb_get_property_reply_t* r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, name, typ, ab, 1 << 20), nullptr);
    if (!r || r->format != 32) {
      std::free(r);
      return z;
    }
    const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(r));
    const int n = xcb_get_property_value_length(r) / 4;
    z.insert(z.end(), v, v + n);
    ab += uint32_t(n);
    const bool mehr = r->bytes_after > 0 && n > 0;
    std::free(r);
    if (!mehr) return z;
  }
}

// The window's class (WM_CLASS: instance and class, each ended by a NUL).
inline std::string klasse(xcb_connection_t* c, xcb_window_t w) {
  return eigenschaft(c, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
}

struct Fund {
  xcb_window_t fenster = 0;
  int breite = 0, hoehe = 0;
};

// The name a window shows in its title bar.
inline std::string titel(xcb_connection_t* c, xcb_window_t w) {
  std::string name = eigenschaft(c, w, atom(c, "_NET_WM_NAME"), atom(c, "UTF8_STRING"));
  if (name.empty()) name = eigenschaft(c, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
  return name;
}

// The mapped windows below `oben` that `passt` picks, searched down to the
// depth where a window manager's frames hold the programs' windows.
template <typename Wahl>
std::vector<Fund> alle(xcb_connection_t* c, xcb_window_t oben, const Wahl& passt, int tiefe = 3) {
  std::vector<Fund> funde;
  xcb_query_tree_reply_t* baum = xcb_query_tree_reply(c, xcb_query_tree(c, oben), nullptr);
  if (!baum) return funde;
  const xcb_window_t* kinder = xcb_query_tree_children(baum);
  for (int i = 0; i < xcb_query_tree_children_length(baum); ++i) {
    const xcb_window_t w = kinder[i];
    xcb_get_window_attributes_reply_t* a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
    const bool sichtbar = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(a);
    if (!sichtbar) continue;
    if (passt(w)) {
      xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
      if (g) funde.push_back(Fund{w, g->width, g->height});
      std::free(g);
    } else if (tiefe > 1) {
      for (const Fund& f : alle(c, w, passt, tiefe - 1)) funde.push_back(f);
    }
  }
  std::free(baum);
  return funde;
}

// The mapped window of that title, if there is one.
inline std::optional<Fund> suche(xcb_connection_t* c, xcb_window_t wurzel, const std::string& name) {
  const std::vector<Fund> f = alle(c, wurzel, [&](xcb_window_t w) { return titel(c, w) == name; });
  if (f.empty()) return std::nullopt;
  return f.front();
}

// Waits up to `frist` for the window of that title to map.
inline std::optional<Fund> warteAufFenster(xcb_connection_t* c, xcb_window_t wurzel, const std::string& name,
                                           std::chrono::milliseconds frist) {
  std::optional<Fund> f;
  warteBis([&] { return (f = suche(c, wurzel, name)).has_value(); }, frist);
  return f;
}

// Where the window's top left corner is on the screen.
inline std::pair<int, int> ort(xcb_connection_t* c, xcb_window_t wurzel, xcb_window_t w) {
  xcb_translate_coordinates_reply_t* r =
      xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, wurzel, 0, 0), nullptr);
  const std::pair<int, int> p = r ? std::pair<int, int>(r->dst_x, r->dst_y) : std::pair<int, int>(0, 0);
  std::free(r);
  return p;
}

// The window's pixels (24-bit TrueColor, as Xvfb serves them).
inline QImage bildVon(xcb_connection_t* c, const Fund& f) {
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

// Asks the window to close, as a window manager does when its close button
// is pressed.
inline void schliesse(xcb_connection_t* c, xcb_window_t w) {
  xcb_client_message_event_t nachricht{};
  nachricht.response_type = XCB_CLIENT_MESSAGE;
  nachricht.format = 32;
  nachricht.window = w;
  nachricht.type = atom(c, "WM_PROTOCOLS");
  nachricht.data.data32[0] = atom(c, "WM_DELETE_WINDOW");
  nachricht.data.data32[1] = XCB_CURRENT_TIME;
  xcb_send_event(c, 0, w, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&nachricht));
  xcb_flush(c);
}

// The platform theme the test runs the program under: QT_QPA_PLATFORMTHEME
// as ctest sets it ("gtk3", as GNOME sets it; empty: Qt's own choice for
// the desktop it finds).
inline std::string thema() {
  const char* t = std::getenv("QT_QPA_PLATFORMTHEME");
  return t ? t : "";
}

// `umgebung` plus what makes the program tell which platform theme it
// created (Qt's theme log on standard error), when a theme is asked for.
inline std::vector<std::pair<std::string, std::string>> mitThema(std::vector<std::pair<std::string, std::string>> umgebung) {
  if (!thema().empty()) umgebung.push_back({"QT_LOGGING_RULES", "qt.qpa.theme.debug=true"});
  return umgebung;
}

// Whether the program whose standard error is `fehler` runs under the theme
// asked for: a theme that did not load would leave Qt's own quietly.
inline testing::AssertionResult themaGeladen(const std::string& fehler) {
  if (thema().empty()) return testing::AssertionSuccess();
  if (fehler.find("Successfully created platform theme \"" + thema() + "\"") != std::string::npos)
    return testing::AssertionSuccess();
  return testing::AssertionFailure() << "the platform theme " << thema() << " was not loaded: " << fehler;
}

// Whether Qt's plugin of the theme asked for is installed (Debian's
// qt6-gtk-platformtheme for "gtk3").
inline bool themaDa() {
  if (thema() != "gtk3") return true;
  const std::filesystem::path p =
      QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString() + "/platformthemes/libqgtk3.so";
  return std::filesystem::exists(p);
}

// The pointer and the keyboard of the X server, driven through XTest: the
// events are the server's own, delivered to whatever window is under the
// pointer or has the focus.
class Eingabe {
 public:
  Eingabe(xcb_connection_t* c, xcb_window_t wurzel) : c_(c), wurzel_(wurzel) {}

  void bewege(int x, int y) {
    xcb_test_fake_input(c_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, wurzel_, int16_t(x), int16_t(y), 0);
    abgleich();
  }
  void druecke() { knopf(XCB_BUTTON_PRESS); }
  void loese() { knopf(XCB_BUTTON_RELEASE); }
  // A click at (x, y) on the screen.
  void klicke(int x, int y) {
    bewege(x, y);
    druecke();
    loese();
  }
  // A short press and release of the key that carries `zeichen` (a keysym),
  // with Shift held when the key carries it shifted.
  void tippe(xcb_keysym_t zeichen) {
    const auto [k, umschalt] = tastenkode(zeichen);
    ASSERT_NE(k, 0) << "no key for keysym " << zeichen;
    const xcb_keycode_t shift = umschalt ? tastenkode(0xffe1).first : xcb_keycode_t(0);  // XK_Shift_L
    if (shift) taste(XCB_KEY_PRESS, shift);
    taste(XCB_KEY_PRESS, k);
    taste(XCB_KEY_RELEASE, k);
    if (shift) taste(XCB_KEY_RELEASE, shift);
  }
  // Printable ASCII text, key by key (the keysym of such a character is its code).
  void schreibe(const std::string& text) {
    for (const unsigned char z : text) {
      tippe(z);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  // Moves the pointer from where it is to (x, y) in `schritte` steps, as a
  // hand does.
  void zieheNach(int vonX, int vonY, int x, int y, int schritte) {
    for (int i = 1; i <= schritte; ++i) {
      bewege(vonX + (x - vonX) * i / schritte, vonY + (y - vonY) * i / schritte);
      std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
  }

 private:
  void knopf(uint8_t art) {
    xcb_test_fake_input(c_, art, 1, XCB_CURRENT_TIME, wurzel_, 0, 0, 0);
    abgleich();
  }
  void taste(uint8_t art, xcb_keycode_t k) {
    xcb_test_fake_input(c_, art, k, XCB_CURRENT_TIME, wurzel_, 0, 0, 0);
    abgleich();
  }
  // A round trip: the server has taken every request before it answers.
  void abgleich() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

  // The key carrying `zeichen`, and whether it carries it shifted (the
  // second keysym of its group); unshifted places first.
  std::pair<xcb_keycode_t, bool> tastenkode(xcb_keysym_t zeichen) {
    const xcb_setup_t* s = xcb_get_setup(c_);
    const int anzahl = s->max_keycode - s->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t* r = xcb_get_keyboard_mapping_reply(
        c_, xcb_get_keyboard_mapping(c_, s->min_keycode, uint8_t(anzahl)), nullptr);
    std::pair<xcb_keycode_t, bool> fund{0, false};
    if (r) {
      const xcb_keysym_t* z = xcb_get_keyboard_mapping_keysyms(r);
      const int je = r->keysyms_per_keycode;
      for (int spalte = 0; spalte < std::min(je, 2) && !fund.first; ++spalte)
        for (int k = 0; k < anzahl && !fund.first; ++k)
          if (z[k * je + spalte] == zeichen) fund = {xcb_keycode_t(s->min_keycode + k), spalte == 1};
    }
    std::free(r);
    return fund;
  }

  xcb_connection_t* c_;
  xcb_window_t wurzel_;
};

inline constexpr xcb_keysym_t zeilenschaltung = 0xff0d;  // XK_Return
inline constexpr xcb_keysym_t tabulator = 0xff09;        // XK_Tab
inline constexpr xcb_keysym_t leertaste = 0x20;          // XK_space

// Whether `w` is `oben` or lies inside it.
inline bool liegtIn(xcb_connection_t* c, xcb_window_t w, xcb_window_t oben) {
  for (int i = 0; w != XCB_WINDOW_NONE && i < 16; ++i) {
    if (w == oben) return true;
    xcb_query_tree_reply_t* b = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
    if (!b || b->parent == b->root) {
      std::free(b);
      return false;
    }
    w = b->parent;
    std::free(b);
  }
  return false;
}

// Whether the keyboard focus lies in `w`.
inline bool hatFokus(xcb_connection_t* c, xcb_window_t w) {
  xcb_get_input_focus_reply_t* r = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
  const xcb_window_t f = r ? r->focus : xcb_window_t(XCB_WINDOW_NONE);
  std::free(r);
  return f > XCB_INPUT_FOCUS_POINTER_ROOT && liegtIn(c, f, w);
}

// A program started as a process of its own with standard input from
// /dev/null and standard output and error into a file; killed at the end unless it
// ended before.
class Prozess {
 public:
  // `umgebung`: variables to set (an empty value removes the variable).
  Prozess(const std::vector<std::string>& argumente, const std::vector<std::pair<std::string, std::string>>& umgebung,
          std::string fehlerPfad)
      : fehlerPfad_(std::move(fehlerPfad)) {
    pid_ = ::fork();
    if (pid_ == 0) {
      for (const auto& [name, wert] : umgebung) {
        if (wert.empty()) {
          ::unsetenv(name.c_str());
        } else {
          ::setenv(name.c_str(), wert.c_str(), 1);
        }
      }
      if (!std::freopen("/dev/null", "r", stdin)) ::_exit(126);
      if (!std::freopen(fehlerPfad_.c_str(), "w", stderr)) ::_exit(126);
      ::dup2(STDERR_FILENO, STDOUT_FILENO);
      std::vector<char*> argv;
      for (const std::string& a : argumente) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
  }
  ~Prozess() {
    if (pid_ > 0 && !status_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  Prozess(const Prozess&) = delete;
  Prozess& operator=(const Prozess&) = delete;

  pid_t pid() const { return pid_; }
  const std::string& fehlerPfad() const { return fehlerPfad_; }

  // The wait status once the process has ended (looked at without waiting).
  std::optional<int> ende() {
    if (!status_ && pid_ > 0) {
      int st = 0;
      if (::waitpid(pid_, &st, WNOHANG) == pid_) status_ = st;
    }
    return status_;
  }

  // Asks the process to end (SIGTERM) and waits up to `frist` for it.
  std::optional<int> beende(std::chrono::milliseconds frist = 10s) {
    if (!ende() && pid_ > 0) ::kill(pid_, SIGTERM);
    warteBis([this] { return ende().has_value(); }, frist, 20ms);
    return ende();
  }

 private:
  pid_t pid_ = -1;
  std::string fehlerPfad_;
  std::optional<int> status_;
};

// The main window's states as its pixels show them (the light appearance).
// The footer at rest over listed items, with the white "Bericht sichern"
// button beside the main button (neither before the dry run nor in the
// running strip).
inline bool fussRuhtMitListe(const QImage& b) {
  for (int y = b.height() - 50; y < b.height(); ++y) {
    int lauf = 0;
    for (int x = 0; x < b.width(); ++x) {
      lauf = b.pixelColor(x, y) == QColor(255, 255, 255) ? lauf + 1 : 0;
      if (lauf >= 40) return true;
    }
  }
  return false;
}

// The middle of the white button on the middle line of the window, in the
// window's pixels (the drop zone's choose button, the only white there
// while no inbox is set); none when there is no such button.
inline std::optional<std::pair<int, int>> weisserKnopf(const QImage& b) {
  int oben = -1, unten = -1;
  const int x = b.width() / 2;
  for (int y = 0; y < b.height() - 60; ++y) {
    if (b.pixelColor(x, y) != QColor(255, 255, 255)) continue;
    if (oben < 0) oben = y;
    unten = y;
  }
  if (oben < 0 || unten - oben < 8) return std::nullopt;
  return std::pair<int, int>(x, (oben + unten) / 2);
}

// Whether a window manager runs on the display: it names its check window
// on the root (waits up to 30 s for it).
inline bool fenstermanagerDa(xcb_connection_t* c, xcb_window_t wurzel) {
  const xcb_atom_t pruefung = atom(c, "_NET_SUPPORTING_WM_CHECK");
  return warteBis([&] { return !eigenschaft(c, wurzel, pruefung, XCB_ATOM_WINDOW).empty(); }, 30s);
}

// The mapped windows of the program (WM_CLASS instance "quenlar-converter"):
// the main window, and its chooser or sheet while one is open.
inline std::vector<Fund> fensterDesProgramms(xcb_connection_t* c, xcb_window_t wurzel) {
  const std::string instanz("quenlar-converter\0", 18);
  return alle(c, wurzel, [&](xcb_window_t w) { return klasse(c, w).rfind(instanz, 0) == 0; });
}

// The program on this display as a desktop runs it: a window manager
// (openbox) of its own, the program under the theme the test runs with, in
// German, HOME and the settings in the test's folder, and its main window
// mapped and drawn. The window manager and the program end with it.
class Sitzung {
 public:
  // HOME is `ordner`/heim and XDG_CONFIG_HOME `ordner`/konfig (made).
  explicit Sitzung(const testhilfe::TempOrdner& ordner)
      : ordner_(ordner.pfad()), heim_(ordner / "heim"), konfig_(ordner / "konfig") {
    std::filesystem::create_directories(heim_);
    std::filesystem::create_directories(konfig_);
  }
  ~Sitzung() {
    programm_.reset();
    if (fenstermanager_) fenstermanager_->beende();
    if (c_) xcb_disconnect(c_);
  }
  Sitzung(const Sitzung&) = delete;
  Sitzung& operator=(const Sitzung&) = delete;

  // Connects, starts the window manager and the program, and waits for the
  // main window to draw.
  testing::AssertionResult starte() {
    if (!std::getenv("DISPLAY")) return testing::AssertionFailure() << "runs under xvfb-run";
    c_ = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c_)) return testing::AssertionFailure() << "no connection to the X server";
    wurzel_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    xcb_test_get_version_reply_t* v = xcb_test_get_version_reply(c_, xcb_test_get_version(c_, 2, 1), nullptr);
    const bool xtest = v != nullptr;
    std::free(v);
    if (!xtest) return testing::AssertionFailure() << "the X server has no XTEST";
    fenstermanager_ = std::make_unique<Prozess>(
        std::vector<std::string>{testhilfe::sh("command -v openbox | tr -d '\\n'")}, umgebung(),
        ordner_ + "/openbox.fehler");
    if (!fenstermanagerDa(c_, wurzel_))
      return testing::AssertionFailure() << "openbox did not start: " << testhilfe::liesText(ordner_ + "/openbox.fehler");
    std::vector<std::pair<std::string, std::string>> mitSprache = umgebung();
    mitSprache.push_back({"LANG", "de_DE.UTF-8"});
    mitSprache.push_back({"LC_ALL", ""});
    programm_ = std::make_unique<Prozess>(std::vector<std::string>{programm()}, mitThema(mitSprache), fehlerPfad());
    fenster_ = warteAufFenster(c_, wurzel_, "QUENLAR Converter", std::chrono::seconds(30));
    if (!fenster_) return testing::AssertionFailure() << "no window appeared; standard error: " << fehler();
    const bool gezeichnet = warteBis([&] {
      const QImage b = bildVon(c_, *fenster_);
      return !b.isNull() && abstand(b.pixelColor(4, b.height() / 2), QColor(236, 236, 236)) <= 3;
    }, std::chrono::seconds(40));
    if (!gezeichnet) return testing::AssertionFailure() << "the window did not draw";
    return testing::AssertionSuccess();
  }

  xcb_connection_t* c() const { return c_; }
  xcb_window_t wurzel() const { return wurzel_; }
  // The main window (its size and place as when it was found).
  const Fund& fenster() const { return *fenster_; }
  void setzeFenster(const Fund& f) { fenster_ = f; }
  const std::string& heim() const { return heim_; }
  // The variables every process of the desktop gets: HOME, the settings, Qt's own display.
  std::vector<std::pair<std::string, std::string>> umgebung() const {
    return {{"HOME", heim_}, {"XDG_CONFIG_HOME", konfig_}, {"QT_QPA_PLATFORM", ""}};
  }
  // The program's standard error and output so far.
  std::string fehler() const { return testhilfe::liesText(fehlerPfad()); }
  // The windows of the program mapped now.
  size_t offen() const { return fensterDesProgramms(c_, wurzel_).size(); }
  // The main window's pixels now.
  QImage bild() const { return bildVon(c_, *fenster_); }
  // The whole screen's pixels now.
  QImage schirmbild() const {
    const xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    return bildVon(c_, Fund{wurzel_, s->width_in_pixels, s->height_in_pixels});
  }

  // With QUENLAR_BILDSCHIRME set to a folder, the whole screen now as
  // <name>.png there (to look at).
  void merke(const std::string& name) const {
    const char* ordner = std::getenv("QUENLAR_BILDSCHIRME");
    if (!ordner || !*ordner) return;
    schirmbild().save(QString::fromLocal8Bit(ordner) + "/" + QString::fromStdString(name) + ".png");
  }

  // Closes the main window as a window manager does; the program has ended
  // with code 0, having printed no "✘ " line, under the theme asked for.
  testing::AssertionResult schliesseSauber() {
    schliesse(c_, fenster_->fenster);
    std::optional<int> status;
    if (!warteBis([&] { return (status = programm_->ende()).has_value(); }, std::chrono::seconds(20)))
      return testing::AssertionFailure() << "the program did not end after its window was closed";
    if (!WIFEXITED(*status))
      return testing::AssertionFailure() << "ended by signal " << (WIFSIGNALED(*status) ? WTERMSIG(*status) : 0);
    if (WEXITSTATUS(*status) != 0) return testing::AssertionFailure() << "exit code " << WEXITSTATUS(*status);
    if (fehler().find("✘") != std::string::npos) return testing::AssertionFailure() << fehler();
    return themaGeladen(fehler());
  }

 private:
  std::string fehlerPfad() const { return ordner_ + "/programm.fehler"; }

  std::string ordner_, heim_, konfig_;
  xcb_connection_t* c_ = nullptr;
  xcb_window_t wurzel_ = 0;
  std::unique_ptr<Prozess> fenstermanager_, programm_;
  std::optional<Fund> fenster_;
};

}  // namespace xanzeige

// A test that runs the program under a platform theme needs Qt's plugin of
// it: skipped where it is missing, failed in CI.
#define XANZEIGE_BRAUCHT_THEMA() \
  TESTHILFE_BRAUCHT(::xanzeige::themaDa(), "Qt's platform theme " + ::xanzeige::thema() + " (qt6-gtk-platformtheme)")
