// Showing the report in the file manager, against a private session bus: a
// stand-in file manager receives the file; without one, the desktop is asked
// to open the file's folder.
#include "QuenlarConverter/modell/plattform/Dateiansicht.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>

#include "QuenlarConverter/modell/Pfadtext.h"
#include "QuenlarConverter/modell/testhilfe/ModellTestHilfe.h"
#include "Testhilfe/Nachrichtenbus.h"

namespace {

using namespace modelltest;

// The file manager's ShowItems method, noting what it was asked to show.
class Dateimanager : public QDBusVirtualObject {
 public:
  QStringList gezeigt;
  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& m, const QDBusConnection& c) override {
    if (m.member() != QLatin1String("ShowItems")) return false;
    gezeigt = m.arguments().value(0).toStringList();
    c.send(m.createReply());
    return true;
  }
};

// What the desktop was asked to open.
class Oeffner : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> geoeffnet;
 public slots:
  void oeffne(const QUrl& url) { geoeffnet << url; }
};

class Dateiansicht_test : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // A session bus of the test's own, before Qt looks for one.
    bus_ = new testhilfe::Nachrichtenbus;
    if (bus_->starte()) ::setenv("DBUS_SESSION_BUS_ADDRESS", bus_->adresse().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "dateiansicht-test";
    static char* argv[] = {name, nullptr};
    app_ = new QGuiApplication(argc, argv);
  }
  static void TearDownTestSuite() {
    delete app_;
    delete bus_;
  }
  static inline testhilfe::Nachrichtenbus* bus_ = nullptr;
  static inline QGuiApplication* app_ = nullptr;
};

TEST_F(Dateiansicht_test, DateimanagerZeigtDieDatei) {
  TESTHILFE_BRAUCHT(!bus_->adresse().empty(), "dbus-daemon is not installed");
  QDBusConnection fremd = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "dateimanager");
  ASSERT_TRUE(fremd.isConnected());
  Dateimanager manager;
  ASSERT_TRUE(fremd.registerVirtualObject("/org/freedesktop/FileManager1", &manager));
  ASSERT_TRUE(fremd.registerService("org.freedesktop.FileManager1"));
  Oeffner oeffner;
  QDesktopServices::setUrlHandler("file", &oeffner, "oeffne");

  Dateiansicht::zeige("/m/QUENLAR-Berichte/QUENLAR-Bericht 1.txt");
  ASSERT_TRUE(warte([&] { return !manager.gezeigt.isEmpty(); }, 10));
  EXPECT_EQ(manager.gezeigt, QStringList{"file:///m/QUENLAR-Berichte/QUENLAR-Bericht%201.txt"});
  EXPECT_TRUE(oeffner.geoeffnet.isEmpty());
  // A folder whose name is not UTF-8: the URI carries its bytes.
  manager.gezeigt.clear();
  Dateiansicht::zeige(Pfadtext::text(std::string("/m/Caf\xe9/b.txt")));
  ASSERT_TRUE(warte([&] { return !manager.gezeigt.isEmpty(); }, 10));
  EXPECT_EQ(manager.gezeigt, QStringList{"file:///m/Caf%E9/b.txt"});

  // No file manager on the bus: the desktop opens the folder.
  fremd.unregisterService("org.freedesktop.FileManager1");
  ASSERT_TRUE(warte([&] {
    return !QDBusConnection::sessionBus().interface()->isServiceRegistered("org.freedesktop.FileManager1").value();
  }, 10));
  Dateiansicht::zeige("/m/QUENLAR-Berichte/b.txt");
  ASSERT_TRUE(warte([&] { return !oeffner.geoeffnet.isEmpty(); }, 30));
  EXPECT_EQ(oeffner.geoeffnet, QList<QUrl>{QUrl::fromLocalFile("/m/QUENLAR-Berichte")});
  QDesktopServices::unsetUrlHandler("file");

  // Nothing shows it at all: the caller hears so, to say where it is.
  bool ungezeigt = false;
  Dateiansicht::zeige("/m/QUENLAR-Berichte/c.txt", [&] { ungezeigt = true; });
  EXPECT_TRUE(warte([&] { return ungezeigt; }, 30));
  fremd.unregisterObject("/org/freedesktop/FileManager1");
  QDBusConnection::disconnectFromBus("dateimanager");
}

}  // namespace

#include "Dateiansicht_test.moc"
