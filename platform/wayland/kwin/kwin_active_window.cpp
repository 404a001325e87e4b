// SPDX-License-Identifier: MIT
#include "platform/wayland/kwin/kwin_active_window.h"

#include <unistd.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QObject>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QThread>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>

namespace pruvo {

namespace {

const char* const kKWin = "org.kde.KWin";
// Answer is registered here and the script calls the same path; both take it from this constant.
const char* const kCallbackPath = "/net/pruvo/ScreenShot/ActiveWindow";
// Covers the wait for the script's call alone. Loading, running and unloading each have 2 seconds
// of their own, so a silent KWin can hold the shot for about 8.
constexpr auto kAnswerTimeout = std::chrono::seconds(2);

Rect RectOf(double x, double y, double width, double height) {
  // Edges are rounded, not sizes: x 10.4 with width 100.4 gives 10 and 111, so areas that share an
  // edge still share it after rounding.
  const auto at = [](double v) { return static_cast<int>(std::lround(v)); };
  return {at(x), at(y), at(x + width), at(y + height)};
}

// Takes the script's call on a thread of its own: the shot's thread waits for it without
// running the program's event loop.
class Answer : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "net.pruvo.ScreenShot.ActiveWindow")

 public:
  // Guards `done` and `place`, which the bus thread writes and the shot's thread reads.
  std::mutex mutex;
  std::condition_variable answered;
  bool done = false;
  std::optional<WindowPlace> place;

 public slots:
  // The frame's and the client area's x, y, width and height, in one text that the script's
  // numbers, integral or not, always make; empty when no window is active.
  void Place(const QString& numbers) {
    const QStringList parts = numbers.split(' ', Qt::SkipEmptyParts);
    std::lock_guard lock(mutex);
    if (parts.size() == 8) {
      double v[8];
      for (int i = 0; i < 8; ++i) v[i] = parts[i].toDouble();
      place = WindowPlace{RectOf(v[0], v[1], v[2], v[3]), RectOf(v[4], v[5], v[6], v[7])};
    }
    // Set even without a place, so that "no active window" ends the wait at once and not at the
    // timeout.
    done = true;
    answered.notify_all();
  }
};

QDBusMessage CallKWin(const QString& path, const char* interface, const char* method,
                      const QVariantList& arguments = {}) {
  QDBusMessage call = QDBusMessage::createMethodCall(kKWin, path, interface, method);
  call.setArguments(arguments);
  return QDBusConnection::sessionBus().call(call, QDBus::Block, 2000);
}

}  // namespace

// Starts a thread to receive the answer, has KWin run a script that sends it, and waits. The
// thread must be stopped before any return, as destroying a running QThread aborts the program.
std::optional<WindowPlace> KWinActiveWindow() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return std::nullopt;

  QThread thread;
  Answer answer;
  // Done before registration, so that calls to Place are delivered on the new thread while this
  // one is blocked.
  answer.moveToThread(&thread);
  thread.start();
  const auto stop = [&] {
    // Unregistered first, so no new call arrives while the thread ends.
    bus.unregisterObject(kCallbackPath);
    thread.quit();
    thread.wait();
  };
  // Fails when the path is taken, as by a second call of this function still under way.
  if (!bus.registerObject(kCallbackPath, &answer, QDBusConnection::ExportAllSlots)) {
    stop();
    return std::nullopt;
  }

  QTemporaryFile script(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) +
                        "/pruvo-active-window-XXXXXX.js");
  // The process id keeps two running programs apart, and unloadScript needs the same name again.
  const QString plugin = QString("pruvo-active-window-%1").arg(::getpid());
  std::optional<WindowPlace> place;
  if (script.open()) {
    script.write(QString("const w = workspace.activeClient;\n"
                         "const f = w && w.frameGeometry;\n"
                         // The client's own surface; later KWins name its area.
                         "const c = w && (w.clientGeometry || w.bufferGeometry);\n"
                         "callDBus('%1', '%2', 'net.pruvo.ScreenShot.ActiveWindow', 'Place', "
                         "w ? [f.x, f.y, f.width, f.height, c.x, c.y, c.width, c.height].join(' ') "
                         ": '');\n")
                     .arg(bus.baseService(), kCallbackPath)
                     .toUtf8());
    // Writes out what is buffered, so KWin reads the whole script. The file itself stays until
    // `script` goes.
    script.close();
    const QDBusMessage loaded =
        CallKWin("/Scripting", "org.kde.kwin.Scripting", "loadScript", {script.fileName(), plugin});
    // A negative number means not loaded; otherwise it names the script's object, 3 being "/3".
    if (loaded.type() == QDBusMessage::ReplyMessage && !loaded.arguments().isEmpty() &&
        loaded.arguments().first().toInt() >= 0) {
      CallKWin(QString("/%1").arg(loaded.arguments().first().toInt()), "org.kde.kwin.Script",
               "run");
      std::unique_lock lock(answer.mutex);
      // The condition also covers an answer that came before the wait began.
      if (answer.answered.wait_for(lock, kAnswerTimeout, [&] { return answer.done; })) {
        place = answer.place;
      }
    }
    // Also runs after a timeout or a failed load, so that no script stays behind in KWin.
    CallKWin("/Scripting", "org.kde.kwin.Scripting", "unloadScript", {plugin});
  }
  stop();
  return place;
}

}  // namespace pruvo

#include "kwin_active_window.moc"
