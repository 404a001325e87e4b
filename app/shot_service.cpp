#include "app/shot_service.h"

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusMessage>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/main_window.h"

namespace pruvo {

namespace {

const char* const kServiceName = "net.pruvo.ScreenShot";
const char* const kObjectPath = "/net/pruvo/ScreenShot";
const char* const kFailedError = "net.pruvo.ScreenShot.Error.ShotFailed";
// A large PNG of several screens takes a while; a desktop asking for permission even longer.
constexpr int kShotTimeoutMs = 120000;

}  // namespace

// The object on the bus: one method, Shot, answered when the shot has ended. A failure is
// answered as an error carrying the failure report's text, before the report is shown.
class ShotObject : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "net.pruvo.ScreenShot")

 public:
  explicit ShotObject(TForm1& form) : form_(form) {}

 public slots:
  Q_SCRIPTABLE void Shot() {
    setDelayedReply(true);
    const QDBusMessage request = message();
    QDBusConnection bus = connection();
    form_.ShotRequested([&](const std::string& failure) {
      if (failure.empty()) {
        bus.send(request.createReply());
      } else {
        bus.send(request.createErrorReply(kFailedError, QString::fromStdString(failure)));
      }
    });
  }

 private:
  TForm1& form_;
};

ShotService::ShotService(TForm1& form) : form_(form) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  auto* object = new ShotObject(form_);
  object->setParent(this);
  if (!bus.registerObject(kObjectPath, object, QDBusConnection::ExportScriptableSlots)) return;
  registered_ = true;
  // A second copy waits in line and takes the name over when the first one ends.
  bus.interface()->registerService(kServiceName, QDBusConnectionInterface::QueueService,
                                   QDBusConnectionInterface::DontAllowReplacement);
}

ShotService::~ShotService() {
  if (!registered_) return;
  QDBusConnection bus = QDBusConnection::sessionBus();
  bus.unregisterService(kServiceName);
  bus.unregisterObject(kObjectPath);
}

std::optional<int> RunShotCommand(int argc, char* argv[]) {
  if (argc != 2 || std::strcmp(argv[1], "--shot") != 0) return std::nullopt;
  const char* program = argv[0];
  if (const char* slash = std::strrchr(program, '/')) program = slash + 1;
  QCoreApplication application(argc, argv);
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    std::fprintf(stderr, "%s: no session bus, so no running copy to take the shot\n", program);
    return 1;
  }
  QDBusMessage call = QDBusMessage::createMethodCall(kServiceName, kObjectPath, kServiceName, "Shot");
  // A copy that is not running must not be started by the bus.
  call.setAutoStartService(false);
  const QDBusMessage reply = bus.call(call, QDBus::Block, kShotTimeoutMs);
  if (reply.type() == QDBusMessage::ReplyMessage) return 0;
  const QString error = reply.errorName();
  if (error == kFailedError) {
    std::fprintf(stderr, "%s: the shot failed: %s\n", program, qPrintable(reply.errorMessage()));
  } else if (error == "org.freedesktop.DBus.Error.ServiceUnknown" ||
             error == "org.freedesktop.DBus.Error.NameHasNoOwner") {
    std::fprintf(stderr, "%s: no running copy to take the shot\n", program);
  } else {
    std::fprintf(stderr, "%s: the running copy did not take the shot: %s\n", program,
                 qPrintable(reply.errorMessage()));
  }
  return 1;
}

}  // namespace pruvo

#include "shot_service.moc"
