// SPDX-License-Identifier: MIT
#include "platform/wayland/portal/portal_print_screen.h"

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
#include <functional>
#include <utility>

#include "platform/wayland/portal/portal_names.h"

namespace pruvo {

namespace {

const char* const kShortcutsInterface = "org.freedesktop.portal.GlobalShortcuts";
const char* const kShortcutId = "print-screen";
// The name of the installed desktop entry, which GNOME knows the program by.
const char* const kAppId = "net.pruvo.ScreenShot";
// The connection the shortcut's session lives on, and with it the app id it carries.
const char* const kConnectionName = "pruvo-global-shortcuts";

// One shortcut as the portal takes it, (sa{sv}): its id and its properties; the toolkit marshals
// a pair as a structure.
using Shortcut = std::pair<QString, QVariantMap>;

}  // namespace

}  // namespace pruvo

Q_DECLARE_METATYPE(pruvo::Shortcut)

namespace pruvo {

namespace {

// A press counts from the portal's Activated; the descriptor wakes the key poll when one comes.
//
// The shortcut's session has a D-Bus connection of its own. GNOME binds a shortcut only for a
// program it knows by its desktop entry, and a program outside a sandbox names its entry through
// the portal's host registry, before any other portal call on that connection. The screenshot
// requests stay on the session bus's shared connection without a name: GNOME keeps its answer
// to "may programs take screenshots" per name, and the one the user gives is for nameless ones.
class PortalPrintScreen : public QObject, public PrintScreenSource {
  Q_OBJECT

 public:
  PortalPrintScreen(int eventFd, const QDBusConnection& bus) : eventFd_(eventFd), bus_(bus) {}
  ~PortalPrintScreen() override {
    ::close(eventFd_);
    QDBusConnection::disconnectFromBus(kConnectionName);
  }

  bool TakePress() override {
    uint64_t count = 0;
    [[maybe_unused]] const ssize_t n = ::read(eventFd_, &count, sizeof count);
    // A press and its release may both have come since the last poll: the press still counts.
    const bool press = pressed_;
    pressed_ = false;
    return press;
  }
  int EventDescriptor() override { return eventFd_; }

  // Nothing here waits: a portal that starts slowly must not hold up the program's start. Where
  // the portal offers no global shortcuts, or refuses them, no press ever comes.
  void AskForShortcut() {
    bus_.connect(kPortalService, kPortalPath, kShortcutsInterface, "Activated", this,
                 SLOT(Activated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
    // A portal without the registry (before 1.19), or a program without an installed entry, goes
    // on without a name: Plasma binds for such a program, GNOME does not.
    QDBusMessage registration = QDBusMessage::createMethodCall(
        kPortalService, kPortalPath, "org.freedesktop.host.portal.Registry", "Register");
    registration << QString(kAppId) << QVariantMap();
    Then(registration, [this](const QDBusMessage&) { AskForVersion(); });
  }

 public slots:
  void Activated(const QDBusObjectPath&, const QString& id, qulonglong, const QVariantMap&) {
    if (id != kShortcutId) return;
    pressed_ = true;
    Wake();
  }

  void SessionCreated(uint response, const QVariantMap& results) {
    if (response != 0) return;
    // A string in the portal's answer, though it names an object.
    const QVariant handle = results.value("session_handle");
    session_ = handle.canConvert<QDBusObjectPath>() ? handle.value<QDBusObjectPath>()
                                                    : QDBusObjectPath(handle.toString());
    if (session_.path().isEmpty()) return;
    QDBusMessage list = QDBusMessage::createMethodCall(kPortalService, kPortalPath,
                                                       kShortcutsInterface, "ListShortcuts");
    list << QVariant::fromValue(session_);
    Request(list, SLOT(ShortcutsListed(uint, QVariantMap)));
  }

  // Plasma's portal has bound the shortcut given with the session already, and lists it. GNOME's
  // binds nothing until asked: the first time it asks the user in a dialog of its settings, and
  // later it binds the key the user chose then without asking.
  void ShortcutsListed(uint response, const QVariantMap& results) {
    if (response != 0) return;
    const auto listed = qdbus_cast<QList<Shortcut>>(results.value("shortcuts"));
    for (const Shortcut& shortcut : listed) {
      if (shortcut.first == kShortcutId) return;
    }
    QDBusMessage bind = QDBusMessage::createMethodCall(kPortalService, kPortalPath,
                                                       kShortcutsInterface, "BindShortcuts");
    bind << QVariant::fromValue(session_) << QVariant::fromValue(Shortcuts()) << QString();
    Request(bind, SLOT(ShortcutsBound(uint, QVariantMap)));
  }

  // Whatever the user chose, the key's presses come through Activated.
  void ShortcutsBound(uint, const QVariantMap&) {}

 private:
  static QList<Shortcut> Shortcuts() {
    QVariantMap properties;
    properties.insert("description", "Take ScreenShot");
    properties.insert("preferred_trigger", "Print");
    return {{kShortcutId, properties}};
  }

  // Calls `call` without waiting, and `next` with the answer, error or not.
  void Then(const QDBusMessage& call, std::function<void(const QDBusMessage&)> next) {
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [watcher, next = std::move(next)] {
      watcher->deleteLater();
      next(watcher->reply());
    });
  }

  void AskForVersion() {
    QDBusMessage get = QDBusMessage::createMethodCall(kPortalService, kPortalPath,
                                                      "org.freedesktop.DBus.Properties", "Get");
    get << QString(kShortcutsInterface) << QString("version");
    Then(get, [this](const QDBusMessage& version) {
      if (version.type() == QDBusMessage::ReplyMessage && !version.arguments().isEmpty() &&
          version.arguments().first().value<QDBusVariant>().variant().toUInt() >= 1) {
        CreateSession();
      }
    });
  }

  // The shortcut goes with the session too: the version-1 portal of Plasma 5 registers those it
  // is given here. The session lasts as long as the connection.
  void CreateSession() {
    qDBusRegisterMetaType<Shortcut>();
    qDBusRegisterMetaType<QList<Shortcut>>();
    QDBusMessage create = QDBusMessage::createMethodCall(kPortalService, kPortalPath,
                                                         kShortcutsInterface, "CreateSession");
    QVariantMap options;
    // Plasma names the shortcuts' group after the session's token: one name at every start
    // keeps a key the user gave the shortcut.
    options.insert("session_handle_token", QString("pruvo_screenshot"));
    options.insert("shortcuts", QVariant::fromValue(Shortcuts()));
    Request(create, SLOT(SessionCreated(uint, QVariantMap)), options);
  }

  // A portal request: its answer comes as the Response signal of a request object whose path
  // the caller can tell in advance, so the answer is listened for before the call goes.
  void Request(QDBusMessage call, const char* slot, QVariantMap options = {}) {
    const QString token = PortalRequestToken(++requests_);
    bus_.connect(kPortalService, PortalRequestPath(bus_, token), kRequestInterface, "Response",
                 this, slot);
    options.insert("handle_token", token);
    call << options;
    bus_.asyncCall(call);
  }

  void Wake() {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(eventFd_, &one, sizeof one);
  }

  int eventFd_;
  QDBusConnection bus_;
  QDBusObjectPath session_;
  int requests_ = 0;
  bool pressed_ = false;
};

}  // namespace

std::unique_ptr<PrintScreenSource> OpenPortalPrintScreen() {
  QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, kConnectionName);
  if (!bus.isConnected()) {
    QDBusConnection::disconnectFromBus(kConnectionName);
    return nullptr;
  }
  const int eventFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (eventFd < 0) {
    QDBusConnection::disconnectFromBus(kConnectionName);
    return nullptr;
  }
  auto source = std::make_unique<PortalPrintScreen>(eventFd, bus);
  source->AskForShortcut();
  return source;
}

}  // namespace pruvo

#include "portal_print_screen.moc"
