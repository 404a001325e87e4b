// SPDX-License-Identifier: MIT
#include "platform/wayland/portal/screenshot_portal.h"

#include <unistd.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>
#include <QVariantMap>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>

#include "core/exceptions.h"
#include "platform/wayland/portal/portal_names.h"

namespace pruvo {

namespace {

const char* const kScreenshotInterface = "org.freedesktop.portal.Screenshot";
const char* const kNoPortal = "No screenshot portal is available";
constexpr std::chrono::seconds kSettleWait{3};

}  // namespace

// Receives the request's Response on a thread of its own: the shot's thread waits for it and
// must not run the program's event loop meanwhile.
struct ScreenshotPortal::Waiter : QObject {
  Q_OBJECT

 public:
  QThread thread;
  std::mutex mutex;
  std::condition_variable answered;
  QString awaitedPath;
  // Requests no one waits for any more, with when they were given up.
  std::map<QString, std::chrono::steady_clock::time_point> abandoned;
  bool done = false;
  uint code = 0;
  QString uri;

  void Expect(const QString& path) {
    std::lock_guard lock(mutex);
    awaitedPath = path;
    done = false;
    code = 0;
    uri.clear();
  }

 public slots:
  void Response(uint responseCode, const QVariantMap& results, const QDBusMessage& message) {
    std::lock_guard lock(mutex);
    if (abandoned.erase(message.path()) > 0) {
      // The picture of a shot that already failed: it must not stay behind in the user's folder.
      const QUrl late(results.value("uri").toString());
      if (responseCode == 0 && late.isLocalFile()) QFile::remove(late.toLocalFile());
      answered.notify_all();
      return;
    }
    if (message.path() != awaitedPath) return;
    code = responseCode;
    uri = results.value("uri").toString();
    done = true;
    answered.notify_all();
  }
};

ScreenshotPortal::ScreenshotPortal() : waiter_(std::make_unique<Waiter>()) {
  waiter_->thread.setObjectName("portal answers");
  waiter_->moveToThread(&waiter_->thread);
  waiter_->thread.start();
}

ScreenshotPortal::~ScreenshotPortal() {
  waiter_->thread.quit();
  waiter_->thread.wait();
}

void ScreenshotPortal::Wake() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  QDBusMessage get = QDBusMessage::createMethodCall(kPortalService, kPortalPath,
                                                    "org.freedesktop.DBus.Properties", "Get");
  get << QString(kScreenshotInterface) << QString("version");
  bus.asyncCall(get);
}

PortalFile::~PortalFile() {
  if (!path_.empty()) ::unlink(path_.c_str());
}

PortalFile ScreenshotPortal::Take(std::chrono::milliseconds timeout) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) throw Exception(kNoPortal);

  {
    // Requests given up on lately may still run at the portal once the user answers its
    // question, and GNOME 50's fails a request while another of the same program's runs: those
    // are let finish first, for a moment at most.
    std::unique_lock lock(waiter_->mutex);
    const auto now = std::chrono::steady_clock::now();
    std::erase_if(waiter_->abandoned,
                  [&](const auto& request) { return now - request.second > kAnswerTimeout; });
    waiter_->answered.wait_for(lock, std::min<std::chrono::milliseconds>(timeout, kSettleWait),
                               [&] { return waiter_->abandoned.empty(); });
  }
  const QString token = PortalRequestToken(++serial_);
  const QString predicted = PortalRequestPath(bus, token);
  waiter_->Expect(predicted);
  const auto subscribe = [&](const QString& path) {
    return bus.connect(kPortalService, path, kRequestInterface, "Response", waiter_.get(),
                       SLOT(Response(uint, QVariantMap, QDBusMessage)));
  };
  const auto unsubscribe = [&](const QString& path) {
    bus.disconnect(kPortalService, path, kRequestInterface, "Response", waiter_.get(),
                   SLOT(Response(uint, QVariantMap, QDBusMessage)));
  };
  subscribe(predicted);

  // Plasma's portal saves its picture in the user's pictures folder and refuses the shot when
  // that is missing, as on a fresh account: it is made first, as the desktop would make it.
  QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));

  QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath,
                                                     kScreenshotInterface, "Screenshot");
  QVariantMap options;
  options.insert("handle_token", token);
  options.insert("interactive", false);
  call << QString() << options;
  // The first call starts the portal and its backends, which takes a while on a busy machine.
  // A portal already running answers the call at once, except that GNOME 50's holds it back
  // while its question from an earlier request is open: then it is waited for no longer than
  // the answer.
  constexpr std::chrono::milliseconds kStartTimeout{30000};
  const bool running = bus.interface()->isServiceRegistered(kPortalService);
  const auto callTimeout = running ? std::min(timeout, kStartTimeout) : kStartTimeout;
  const QDBusMessage reply = bus.call(call, QDBus::Block, static_cast<int>(callTimeout.count()));
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
    if (reply.errorName() == "org.freedesktop.DBus.Error.NoReply") {
      // The portal may make the request yet, at the path the token gives: its late picture is
      // then removed as any abandoned request's is.
      std::lock_guard lock(waiter_->mutex);
      waiter_->abandoned.emplace(predicted, std::chrono::steady_clock::now());
      waiter_->awaitedPath.clear();
      throw EPortalNoAnswer();
    }
    unsubscribe(predicted);
    throw Exception(kNoPortal);
  }
  // A portal older than the handle tokens picks a path of its own.
  QString handle = reply.arguments().at(0).value<QDBusObjectPath>().path();
  if (handle.isEmpty()) handle = predicted;
  if (handle != predicted) {
    subscribe(handle);
    std::lock_guard lock(waiter_->mutex);
    waiter_->awaitedPath = handle;
  }

  uint code = 0;
  QString uri;
  bool done = false;
  {
    std::unique_lock lock(waiter_->mutex);
    done = waiter_->answered.wait_for(lock, timeout, [&] { return waiter_->done; });
    code = waiter_->code;
    uri = waiter_->uri;
    // Left to the portal, and heard still: a desktop that asks the user first (GNOME) keeps its
    // question up, and an answer may yet come.
    if (!done) waiter_->abandoned.emplace(handle, std::chrono::steady_clock::now());
    waiter_->awaitedPath.clear();
  }
  if (done) {
    unsubscribe(predicted);
    if (handle != predicted) unsubscribe(handle);
  }
  if (!done) throw EPortalNoAnswer();
  if (code != 0) throw EPortalRefused();

  const QUrl url(uri);
  if (!url.isLocalFile()) throw Exception("The desktop's screenshot is not a local file");
  return PortalFile(QFile::encodeName(url.toLocalFile()).toStdString());
}

}  // namespace pruvo

#include "screenshot_portal.moc"
