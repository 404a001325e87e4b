// SPDX-License-Identifier: MIT
#include "platform/wayland/kwin/kwin_screenshot.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QVariantMap>
#include <limits>
#include <string>

#include "core/exceptions.h"
#include "platform/wayland/handed_descriptor.h"

namespace pruvo {

namespace {

const char* const kService = "org.kde.KWin.ScreenShot2";
const char* const kPath = "/org/kde/KWin/ScreenShot2";
const char* const kInterface = "org.kde.KWin.ScreenShot2";
const char* const kInvalidWindow = "org.kde.KWin.ScreenShot2.Error.InvalidWindow";
const char* const kFailed = "KWin did not deliver the screenshot";

struct Answer {
  QString error;  // the error's name, empty on success
  QVariantMap results;
  QByteArray pixels;
};

// One capture call: the method's arguments, the pipe's write end last.
Answer Call(const char* method, const QVariantList& arguments) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) throw Exception(kFailed);
  OwnedDescriptor readEnd(ends[0]);
  // KWin answers first and then writes the pixels from a thread of its own: the write end goes
  // before the read, which then ends when KWin closes its end.
  const QDBusMessage reply = [&] {
    OwnedDescriptor writeEnd(ends[1]);
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    call.setArguments(arguments);
    return CallHandingDescriptor(call, writeEnd.fd, 10000);
  }();
  Answer answer;
  if (reply.type() != QDBusMessage::ReplyMessage) {
    answer.error = reply.errorName();
    if (answer.error.isEmpty()) answer.error = "error";
    return answer;
  }
  if (!reply.arguments().isEmpty()) {
    answer.results = qdbus_cast<QVariantMap>(reply.arguments().first());
  }
  answer.pixels = ReadToEnd(readEnd.fd);
  return answer;
}

// The picture the answer describes, in a format the display's copy reads.
QImage Picture(const Answer& answer) {
  if (!answer.error.isEmpty()) throw Exception(kFailed);
  const QVariantMap& r = answer.results;
  if (r.value("type").toString() != "raw") throw Exception(kFailed);
  const qlonglong width = r.value("width").toLongLong();
  const qlonglong height = r.value("height").toLongLong();
  const qlonglong stride = r.value("stride").toLongLong();
  const uint format = r.value("format").toUInt();
  if (width <= 0 || height <= 0 || format == QImage::Format_Invalid ||
      format >= QImage::NImageFormats || width > std::numeric_limits<int>::max() ||
      height > std::numeric_limits<int>::max() || stride > std::numeric_limits<int>::max() ||
      stride < (width * QImage::toPixelFormat(QImage::Format(format)).bitsPerPixel() + 7) / 8 ||
      answer.pixels.size() < stride * height) {
    throw Exception(kFailed);
  }
  // The image reads the answer's buffer; the conversion or copy owns its pixels.
  const QImage view(reinterpret_cast<const uchar*>(answer.pixels.constData()), int(width),
                    int(height), int(stride), QImage::Format(format));
  if (view.format() == QImage::Format_RGB32 || view.format() == QImage::Format_ARGB32) {
    return view.copy();
  }
  // A frame's rounded edges keep their own colour, as in the desktop's own screenshot files.
  return view.convertToFormat(QImage::Format_ARGB32);
}

QVariantMap Options(bool cursor) {
  QVariantMap options;
  options.insert("include-cursor", cursor);
  // Device pixels, as the program's desktop and window rectangles are.
  options.insert("native-resolution", true);
  return options;
}

}  // namespace

std::unique_ptr<KWinScreenShot> KWinScreenShot::Open() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() || !bus.interface()->isServiceRegistered(kService)) return nullptr;
  // A one-pixel picture asks whether KWin lets the program in, at next to no cost.
  const Answer probe = Call("CaptureArea", {0, 0, 1u, 1u, Options(false)});
  if (!probe.error.isEmpty()) return nullptr;
  return std::unique_ptr<KWinScreenShot>(new KWinScreenShot());
}

QImage KWinScreenShot::Workspace(bool cursor) {
  return Picture(Call("CaptureWorkspace", {Options(cursor)}));
}

QImage KWinScreenShot::ActiveWindow(bool decoration, bool cursor) {
  QVariantMap options = Options(cursor);
  options.insert("include-decoration", decoration);
  const Answer answer = Call("CaptureActiveWindow", {options});
  if (answer.error == kInvalidWindow) return {};
  return Picture(answer);
}

}  // namespace pruvo
