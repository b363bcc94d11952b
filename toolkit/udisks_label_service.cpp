/*
 * Sets a filesystem's label through an asynchronous D-Bus call to udisks2 and reports the outcome
 * as a program's exit. The availability check and the label call share one bus connection, opened
 * on first use unless one was given. SetLabel returns before the answer is in; the handler runs
 * later, from the event loop.
 */
#include "toolkit/udisks_label_service.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <utility>

namespace dovra {
namespace {

constexpr const char* kUdisksService = "org.freedesktop.UDisks2";
constexpr const char* kFilesystemInterface = "org.freedesktop.UDisks2.Filesystem";
constexpr int kAnswerTimeoutMs = 5 * 60 * 1000;  // room for a password typed into the agent

}  // namespace

UdisksLabelService::UdisksLabelService(const QDBusConnection& bus) : bus_(bus) {}

QDBusConnection& UdisksLabelService::Bus() {
  if (!bus_) bus_ = QDBusConnection::systemBus();
  return *bus_;
}

bool UdisksLabelService::Available() {
  QDBusConnectionInterface* daemon = Bus().isConnected() ? Bus().interface() : nullptr;
  if (!daemon) return false;
  if (daemon->isServiceRegistered(kUdisksService)) return true;
  // A service not yet running still counts when the bus can start it: the method call itself then
  // does so.
  const QDBusReply<QStringList> activatable = daemon->activatableServiceNames();
  return activatable.isValid() && activatable.value().contains(kUdisksService);
}

void UdisksLabelService::SetLabel(const std::string& objectPath, const std::string& label, ExitHandler done) {
  QDBusMessage call = QDBusMessage::createMethodCall(kUdisksService, QString::fromStdString(objectPath),
                                                     kFilesystemInterface, "SetLabel");
  call << QString::fromStdString(label) << QVariantMap();
  call.setInteractiveAuthorizationAllowed(true);
  auto* watcher = new QDBusPendingCallWatcher(Bus().asyncCall(call, kAnswerTimeoutMs), this);
  // This object is both the watcher's parent and the connection's context, so destroying it while
  // a call is pending means `done` is never run.
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [done = std::move(done)](QDBusPendingCallWatcher* answered) {
            // Deletion is deferred because the watcher is still emitting its signal here.
            answered->deleteLater();
            const QDBusPendingReply<> reply = *answered;
            ProgramExit exit;
            if (reply.isError()) {
              exit.exitCode = 1;
              exit.lastErrorLine = reply.error().message().toStdString();
            }
            if (done) done(exit);
          });
}

}  // namespace dovra
