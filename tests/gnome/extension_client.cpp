// SPDX-License-Identifier: MIT
// Speaks to the program's GNOME Shell extension as the program does, one request a run, and
// prints the answer: "ok" and the numbers, or "error NAME: message".
//   capture KIND FRAME POINTER TARGET  the picture into TARGET: a file (opened for writing), or
//                                      "read-only:FILE" (opened for reading), or "broken-pipe"
//                                      (a pipe whose reading end is closed)
//   topbar
//   hold [print] [tray TIP] [release] [hide]
//                                      takes Print and/or shows the icon (and gives them back),
//                                      prints "ready", then a line for each PrintPressed and
//                                      TrayActivated it gets, and runs until it is stopped
//   window                             shows a window of fixed colours until it is stopped
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QPainter>
#include <QStringList>
#include <QWidget>
#include <cstdio>
#include <memory>

namespace {

const char* const kService = "net.pruvo.ScreenShot.GnomeShell";
const char* const kPath = "/net/pruvo/ScreenShot/GnomeShell";
const char* const kInterface = "net.pruvo.ScreenShot.GnomeShell";

QDBusMessage Call(const QString& method, const QVariantList& arguments = {}) {
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
  call.setArguments(arguments);
  return QDBusConnection::sessionBus().call(call, QDBus::Block, 20000);
}

// Prints the answer; true when it is not an error.
bool Print(const QDBusMessage& answer) {
  if (answer.type() != QDBusMessage::ReplyMessage) {
    std::printf("error %s: %s\n", qPrintable(answer.errorName()),
                qPrintable(answer.errorMessage()));
    return false;
  }
  std::printf("ok");
  for (const QVariant& value : answer.arguments()) std::printf(" %d", value.toInt());
  std::printf("\n");
  return true;
}

int Capture(const QStringList& a) {
  if (a.size() != 4) return 2;
  int fd = -1;
  if (a[3] == "broken-pipe") {
    int ends[2];
    if (pipe(ends) != 0) return 2;
    close(ends[0]);
    fd = ends[1];
  } else if (a[3].startsWith("read-only:")) {
    fd = open(qPrintable(a[3].mid(10)), O_RDONLY | O_CLOEXEC);
  } else {
    fd = open(qPrintable(a[3]), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  }
  if (fd < 0) return 2;
  const QDBusMessage answer = Call("Capture", {a[0], a[1] == "true", a[2] == "true",
                                               QVariant::fromValue(QDBusUnixFileDescriptor(fd))});
  close(fd);
  return Print(answer) ? 0 : 1;
}

class Listener : public QObject {
  Q_OBJECT
 public slots:
  void PrintPressed() { Say("PrintPressed"); }
  void TrayActivated() { Say("TrayActivated"); }

 private:
  static void Say(const char* what) {
    std::printf("%s\n", what);
    std::fflush(stdout);
  }
};

int Hold(const QStringList& a) {
  static Listener listener;
  QDBusConnection bus = QDBusConnection::sessionBus();
  for (const char* signal : {"PrintPressed", "TrayActivated"}) {
    const QByteArray slot = QByteArray("1") + signal + "()";
    if (!bus.connect(kService, kPath, kInterface, signal, &listener, slot.constData())) return 2;
  }
  for (qsizetype i = 0; i < a.size(); ++i) {
    QDBusMessage answer;
    if (a[i] == "print") {
      answer = Call("TakePrintKey");
    } else if (a[i] == "tray" && i + 1 < a.size()) {
      answer = Call("ShowTrayIcon", {a[++i]});
    } else if (a[i] == "release") {
      answer = Call("ReleasePrintKey");
    } else if (a[i] == "hide") {
      answer = Call("HideTrayIcon");
    } else {
      return 2;
    }
    if (!Print(answer)) return 1;
  }
  std::printf("ready\n");
  std::fflush(stdout);
  return QCoreApplication::exec();
}

// Bands of colour, so that a picture cut in the wrong place shows.
class Bands : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
    for (int i = 0; i < 4; ++i) {
      painter.fillRect(0, i * height() / 4, width(), height() / 4 + 1, colours[i]);
    }
  }
};

int Window() {
  Bands window;
  window.setWindowTitle("Extension test window");
  window.resize(400, 300);
  window.show();
  return QApplication::exec();
}

}  // namespace

int main(int argc, char* argv[]) {
  // Only the window needs the display.
  const bool window = argc > 1 && QByteArray(argv[1]) == "window";
  std::unique_ptr<QCoreApplication> app(window ? new QApplication(argc, argv)
                                               : new QCoreApplication(argc, argv));
  QStringList a = QCoreApplication::arguments().mid(1);
  if (a.isEmpty()) return 2;
  const QString command = a.takeFirst();
  int status = 2;
  if (command == "capture") status = Capture(a);
  if (command == "topbar") status = Print(Call("TopBar")) ? 0 : 1;
  if (command == "hold") status = Hold(a);
  if (command == "window") status = Window();
  if (status == 2) std::fprintf(stderr, "usage: see the head of extension_client.cpp\n");
  return status;
}

#include "extension_client.moc"
