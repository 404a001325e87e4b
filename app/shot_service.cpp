// SPDX-License-Identifier: MIT
#include "app/shot_service.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDeadlineTimer>
#include <QThread>
#include <string>

#include "app/form1.h"
#include "app/shot_client.h"

namespace pruvo {

// The object on the bus. Shot is answered when the shot has ended; a failure is answered as an
// error carrying the failure report's text, before the report is shown. Show shows the window.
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
  Q_SCRIPTABLE void Show() { form_.ShowForm(); }

 private:
  TForm1& form_;
};

bool HandOverToRunningCopy() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> taken =
      bus.interface()->registerService(kShotServiceName, QDBusConnectionInterface::DontQueueService,
                                       QDBusConnectionInterface::DontAllowReplacement);
  if (!taken.isValid() || taken.value() == QDBusConnectionInterface::ServiceRegistered) {
    return false;
  }
  // A copy started at the same moment holds the name a little before its window exists.
  const QDeadlineTimer deadline(10000);
  while (true) {
    const QDBusMessage reply = bus.call(QDBusMessage::createMethodCall(
        kShotServiceName, kShotObjectPath, kShotServiceName, "Show"));
    if (reply.type() == QDBusMessage::ReplyMessage || deadline.hasExpired()) return true;
    QThread::msleep(50);
  }
}

ShotService::ShotService(TForm1& form) : form_(form) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  auto* object = new ShotObject(form_);
  object->setParent(this);
  registered_ = bus.registerObject(kShotObjectPath, object, QDBusConnection::ExportScriptableSlots);
}

ShotService::~ShotService() {
  if (!registered_) return;
  QDBusConnection bus = QDBusConnection::sessionBus();
  bus.unregisterObject(kShotObjectPath);
  bus.unregisterService(kShotServiceName);
}

}  // namespace pruvo

#include "shot_service.moc"
