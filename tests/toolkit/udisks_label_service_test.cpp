/*
 * Tests the labelling service against a real D-Bus daemon with a fake udisks on it, both owned by
 * the test. The fixture starts the bus, claims the udisks name on one connection and serves the
 * fake below the block device path; Label then sends a request over a second connection and runs
 * the event loop until the answer comes. The fake keeps each message it gets, so a test can look
 * at the exact call as well as the answer. Where dbus-daemon cannot run, the tests that need it
 * are skipped.
 */
#include "toolkit/udisks_label_service.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace dovra {
namespace {

constexpr const char* kUdisks = "org.freedesktop.UDisks2";

// A D-Bus daemon of the test's own, so no system bus and no udisks are needed. With
// `udisksActivatable` it could start udisks on demand (a service file that names it).
class PrivateBus {
 public:
  explicit PrivateBus(bool udisksActivatable) {
    // Leaves address_ empty, so up() is false and the tests skip themselves.
    if (QStandardPaths::findExecutable("dbus-daemon").isEmpty()) return;
    const QString services = dir_.path() + "/services";
    QDir().mkpath(services);
    if (udisksActivatable) {
      WriteFile(services + "/udisks.service", QString("[D-BUS Service]\nName=%1\nExec=/bin/false\n").arg(kUdisks));
    }
    WriteFile(dir_.path() + "/bus.conf",
              QString("<busconfig><type>session</type><listen>unix:dir=%1</listen><auth>EXTERNAL</auth>"
                      "<servicedir>%2</servicedir><policy context=\"default\"><allow send_destination=\"*\" "
                      "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>")
                  .arg(dir_.path(), services));
    // With --nofork the daemon stays this QProcess's child, so the destructor can end it;
    // --print-address=1 writes the address to standard output, where the next line reads it.
    daemon_.start("dbus-daemon", {"--nofork", "--print-address=1", "--config-file=" + dir_.path() + "/bus.conf"});
    if (daemon_.waitForReadyRead(10000)) address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
  }
  ~PrivateBus() {
    // Qt keeps connections by name for the whole process. Without this, the next bus asking for
    // "dovra" would be given the connection to this one.
    for (const QString& name : names_) QDBusConnection::disconnectFromBus(name);
    daemon_.terminate();
    daemon_.waitForFinished(5000);
  }
  bool up() const { return !address_.isEmpty(); }
  // A connection of its own to this bus.
  QDBusConnection Connect(const QString& name) {
    // Label asks for the same name again and again; one entry is enough to disconnect it.
    if (std::find(names_.begin(), names_.end(), name) == names_.end()) names_.push_back(name);
    return QDBusConnection::connectToBus(address_, name);
  }

 private:
  static void WriteFile(const QString& path, const QString& text) {
    QFile file(path);
    // ASSERT_TRUE returns from the function it stands in, which therefore has to return void.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
  }
  QTemporaryDir dir_;
  QProcess daemon_;
  QString address_;
  std::vector<QString> names_;
};

// Stands for udisks: records the calls to its block devices and answers each with
// success, or with `error` when one is set.
class FakeUdisks : public QDBusVirtualObject {
 public:
  std::vector<QDBusMessage> calls;
  std::optional<QString> error;

  QString introspect(const QString&) const override { return {}; }
  // Returning true tells Qt that the message was dealt with; on false Qt would send an error reply
  // of its own.
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    calls.push_back(message);
    connection.send(error ? message.createErrorReply("org.freedesktop.UDisks2.Error.NotAuthorizedCanObtain", *error)
                          : message.createReply());
    return true;
  }
};

class UdisksLabelServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!bus_.up()) GTEST_SKIP() << "dbus-daemon cannot run here";
    server_ = bus_.Connect("udisks");
    ASSERT_TRUE(server_->registerService(kUdisks));
    // SubPath makes the fake answer for every object below this path, such as
    // .../block_devices/sdb1, without registering each device.
    ASSERT_TRUE(server_->registerVirtualObject("/org/freedesktop/UDisks2/block_devices", &udisks,
                                               QDBusConnection::SubPath));
  }

  // Labels through a service on the test's bus and waits (at most 20 s, a guard against a
  // hang) for its answer.
  std::optional<ProgramExit> Label(const std::string& objectPath, const std::string& label) {
    UdisksLabelService service(bus_.Connect("dovra"));
    std::optional<ProgramExit> answer;
    service.SetLabel(objectPath, label, [&](const ProgramExit& exit) { answer = exit; });
    // The fake replies from this same process, so a blocking wait would hold up its reply too;
    // events have to be processed while waiting.
    QElapsedTimer waited;
    waited.start();
    while (!answer && waited.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return answer;
  }

  FakeUdisks udisks;  // outlives the connections that serve it
  PrivateBus bus_{false};
  // Optional because a QDBusConnection cannot be made without a name; SetUp fills it once the bus
  // is known to be up.
  std::optional<QDBusConnection> server_;
};

TEST_F(UdisksLabelServiceTest, SetLabelIsOneTypedCallWithTheLabelAsItIs) {
  const std::string object = "/org/freedesktop/UDisks2/block_devices/sdb1";
  // Labels that would change or fail if they passed through a shell, an option parser or a text
  // form of D-Bus values, along with UTF-8 bytes, outer blanks and the empty label.
  for (const std::string label : {"BACKUP", "it's a\\b", "x'; rm -rf ~; echo '", "-r", "M\xc3\xbcll", "say \"hi\"",
                                  "@a{sv} {}", "  blanks  ", ""}) {
    SCOPED_TRACE(label);
    // The fake is shared by all rounds of the loop, so the count of one below needs a fresh start.
    udisks.calls.clear();
    const std::optional<ProgramExit> answer = Label(object, label);
    ASSERT_TRUE(answer) << "no answer from the service";
    EXPECT_EQ(answer->exitCode, 0);
    EXPECT_EQ(answer->lastErrorLine, "");
    ASSERT_EQ(udisks.calls.size(), 1u);
    const QDBusMessage& call = udisks.calls[0];
    EXPECT_EQ(call.path().toStdString(), object);
    EXPECT_EQ(call.interface().toStdString(), "org.freedesktop.UDisks2.Filesystem");
    EXPECT_EQ(call.member().toStdString(), "SetLabel");
    // A string, then a map from strings to variants. An empty map must still carry this type to
    // give the signature.
    EXPECT_EQ(call.signature().toStdString(), "sa{sv}");
    ASSERT_EQ(call.arguments().size(), 2);
    EXPECT_EQ(call.arguments()[0].toString().toStdString(), label);
    // A password asked by the desktop's agent is allowed, as for the desktop's disk tools.
    EXPECT_TRUE(call.isInteractiveAuthorizationAllowed());
  }
}

TEST_F(UdisksLabelServiceTest, AFailureIsToldWithTheServicesMessage) {
  // The fake sends this as the text of a D-Bus error; it has to come back as lastErrorLine with
  // exit code 1.
  udisks.error = "Not authorized to perform operation";
  const std::optional<ProgramExit> answer = Label("/org/freedesktop/UDisks2/block_devices/sdb1", "NEW");
  ASSERT_TRUE(answer) << "no answer from the service";
  EXPECT_EQ(answer->exitCode, 1);
  EXPECT_EQ(answer->lastErrorLine, "Not authorized to perform operation");
}

TEST(UdisksLabelServiceAvailable, OnlyWhereTheBusHasUdisksRunningOrToStart) {
  {
    PrivateBus bare(/*udisksActivatable=*/false);
    if (!bare.up()) GTEST_SKIP() << "dbus-daemon cannot run here";
    UdisksLabelService service(bare.Connect("dovra"));
    EXPECT_FALSE(service.Available()) << "no udisks on the bus";
    // The service was made before the name was claimed, so the next check passes only if
    // Available() looks at the bus at each call.
    QDBusConnection udisks = bare.Connect("udisks");
    ASSERT_TRUE(udisks.registerService(kUdisks));
    EXPECT_TRUE(service.Available()) << "udisks runs";
  }
  {
    // Nobody owns the udisks name here; the service file alone has to suffice. The first bus is
    // gone by now, which frees the connection name "dovra" for this one.
    PrivateBus activating(/*udisksActivatable=*/true);
    ASSERT_TRUE(activating.up());
    EXPECT_TRUE(UdisksLabelService(activating.Connect("dovra")).Available()) << "the bus starts udisks on demand";
  }
  // A name that was never connected gives a QDBusConnection that is not connected.
  EXPECT_FALSE(UdisksLabelService(QDBusConnection("dovra-no-such-bus")).Available()) << "no bus at all";
}

}  // namespace
}  // namespace dovra
