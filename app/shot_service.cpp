#include "app/shot_service.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <string>

#include "app/form1.h"
#include "app/shot_client.h"

namespace pruvo {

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
        bus.send(request.createErrorReply(kShotFailedError, QString::fromStdString(failure)));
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
  if (!bus.registerObject(kShotObjectPath, object, QDBusConnection::ExportScriptableSlots)) return;
  registered_ = true;
  // A second copy waits in line and takes the name over when the first one ends.
  bus.interface()->registerService(kShotServiceName, QDBusConnectionInterface::QueueService,
                                   QDBusConnectionInterface::DontAllowReplacement);
}

ShotService::~ShotService() {
  if (!registered_) return;
  QDBusConnection bus = QDBusConnection::sessionBus();
  bus.unregisterService(kShotServiceName);
  bus.unregisterObject(kShotObjectPath);
}

}  // namespace pruvo

#include "shot_service.moc"
