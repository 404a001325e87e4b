// SPDX-License-Identifier: MIT
#include "platform/wayland/portal_print_screen.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QObject>
#include <QVariantMap>
#include <utility>

#include "platform/wayland/portal_names.h"

namespace pruvo {

namespace {

const char* const kShortcutsInterface = "org.freedesktop.portal.GlobalShortcuts";
const char* const kShortcutId = "print-screen";

// One shortcut as the portal takes it, (sa{sv}): its id and its properties; the toolkit marshals
// a pair as a structure.
using Shortcut = std::pair<QString, QVariantMap>;

}  // namespace

}  // namespace pruvo

Q_DECLARE_METATYPE(pruvo::Shortcut)

namespace pruvo {

namespace {

// A press counts from the portal's Activated; the descriptor wakes the key poll when one comes.
class PortalPrintScreen : public QObject, public PrintScreenSource {
  Q_OBJECT

 public:
  explicit PortalPrintScreen(int eventFd) : eventFd_(eventFd) {}
  ~PortalPrintScreen() override { ::close(eventFd_); }

  bool TakePress() override {
    uint64_t count = 0;
    [[maybe_unused]] const ssize_t n = ::read(eventFd_, &count, sizeof count);
    // A press and its release may both have come since the last poll: the press still counts.
    const bool press = pressed_;
    pressed_ = false;
    return press;
  }
  int EventDescriptor() override { return eventFd_; }

 public slots:
  void Activated(const QDBusObjectPath&, const QString& id, qulonglong, const QVariantMap&) {
    if (id != kShortcutId) return;
    pressed_ = true;
    Wake();
  }

  // Whether the portal offers global shortcuts is asked without waiting: a portal that starts
  // slowly must not hold up the program's start. Where it offers none, no press ever comes.
  void AskForShortcut() {
    QDBusMessage get = QDBusMessage::createMethodCall(kPortalService, kPortalPath,
                                                      "org.freedesktop.DBus.Properties", "Get");
    get << QString(kShortcutsInterface) << QString("version");
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(get), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
      watcher->deleteLater();
      const QDBusMessage version = watcher->reply();
      if (version.type() == QDBusMessage::ReplyMessage && !version.arguments().isEmpty() &&
          version.arguments().first().value<QDBusVariant>().variant().toUInt() >= 1) {
        CreateSession();
      }
    });
  }

 private:
  // The shortcut goes with the session (the version-1 portal registers those it is given here
  // and ignores BindShortcuts); the session lasts as long as the program's connection.
  static void CreateSession() {
    qDBusRegisterMetaType<Shortcut>();
    qDBusRegisterMetaType<QList<Shortcut>>();
    QVariantMap properties;
    properties.insert("description", "Take ScreenShot");
    properties.insert("preferred_trigger", "Print");
    const QList<Shortcut> shortcuts{{kShortcutId, properties}};
    QVariantMap options;
    options.insert("handle_token", QString("pruvo%1").arg(::getpid()));
    // Plasma names the shortcuts' group after the session's token: one name at every start
    // keeps a key the user gave the shortcut.
    options.insert("session_handle_token", QString("pruvo_screenshot"));
    options.insert("shortcuts", QVariant::fromValue(shortcuts));
    QDBusMessage create = QDBusMessage::createMethodCall(kPortalService, kPortalPath,
                                                         kShortcutsInterface, "CreateSession");
    create << options;
    QDBusConnection::sessionBus().asyncCall(create);
  }

  void Wake() {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(eventFd_, &one, sizeof one);
  }

  int eventFd_;
  bool pressed_ = false;
};

}  // namespace

std::unique_ptr<PrintScreenSource> OpenPortalPrintScreen() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return nullptr;
  const int eventFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (eventFd < 0) return nullptr;
  auto source = std::make_unique<PortalPrintScreen>(eventFd);
  bus.connect(kPortalService, kPortalPath, kShortcutsInterface, "Activated", source.get(),
              SLOT(Activated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
  source->AskForShortcut();
  return source;
}

}  // namespace pruvo

#include "portal_print_screen.moc"
