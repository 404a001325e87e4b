// SPDX-License-Identifier: MIT
// Presses keys in a GNOME session as its keyboard would, and moves and clicks the pointer, through
// mutter's remote desktop interface (a headless gnome-shell has no input device of its own).
// Each argument is a keysym in hex, or "move:DX,DY" (the pointer by that much), "click" (the left
// button) or "wait:MS"; "-" prints "done" once everything before it is sent, and as the last
// argument reads further arguments a line at a time from standard input, each line answered so
// (for timing a press from the moment it is sent). A remote desktop session lasts as long as the
// connection that made it, so everything goes over this one connection.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QStringList>
#include <QThread>
#include <cstdio>

namespace {

const char* const kService = "org.gnome.Mutter.RemoteDesktop";

bool Call(QDBusConnection& bus, const QString& path, const QString& method,
          const QVariantList& arguments, QDBusMessage* reply = nullptr) {
  QDBusMessage call = QDBusMessage::createMethodCall(
      kService, path,
      path == "/org/gnome/Mutter/RemoteDesktop" ? kService : QString(kService) + ".Session",
      method);
  call.setArguments(arguments);
  const QDBusMessage answer = bus.call(call, QDBus::Block, 5000);
  if (answer.type() != QDBusMessage::ReplyMessage) {
    std::fprintf(stderr, "%s: %s\n", qPrintable(method), qPrintable(answer.errorMessage()));
    return false;
  }
  if (reply) *reply = answer;
  return true;
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  QDBusConnection bus = QDBusConnection::sessionBus();
  QDBusMessage created;
  if (!Call(bus, "/org/gnome/Mutter/RemoteDesktop", "CreateSession", {}, &created)) return 1;
  const QString session = created.arguments().value(0).value<QDBusObjectPath>().path();
  if (!Call(bus, session, "Start", {})) return 1;
  QStringList arguments;
  for (int i = 1; i < argc; ++i) arguments << argv[i];
  while (!arguments.isEmpty()) {
    const QString argument = arguments.takeFirst();
    if (argument == "-") {
      // Everything before has been sent. As the last argument it reads the next line's.
      std::printf("done\n");
      std::fflush(stdout);
      char line[256];
      if (arguments.isEmpty() && std::fgets(line, sizeof line, stdin)) {
        arguments << QString(line).simplified().split(' ', Qt::SkipEmptyParts) << "-";
      }
      continue;
    }
    if (argument.startsWith("move:")) {
      // Motion is relative without a screen cast.
      const QStringList by = argument.mid(5).split(',');
      if (by.size() != 2 || !Call(bus, session, "NotifyPointerMotionRelative",
                                  {by[0].toDouble(), by[1].toDouble()})) {
        return 1;
      }
      QThread::msleep(100);
      continue;
    }
    if (argument == "click") {
      const int kLeftButton = 0x110;  // BTN_LEFT
      for (const bool pressed : {true, false}) {
        if (!Call(bus, session, "NotifyPointerButton", {kLeftButton, pressed})) return 1;
        QThread::msleep(50);
      }
      QThread::msleep(200);
      continue;
    }
    if (argument.startsWith("wait:")) {
      QThread::msleep(argument.mid(5).toULong());
      continue;
    }
    const uint keysym = argument.toUInt(nullptr, 16);
    for (const bool pressed : {true, false}) {
      if (!Call(bus, session, "NotifyKeyboardKeysym", {keysym, pressed})) return 1;
      QThread::msleep(50);
    }
    QThread::msleep(200);
  }
  Call(bus, session, "Stop", {});
  return 0;
}
