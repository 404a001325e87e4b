// SPDX-License-Identifier: MIT
#include "platform/wayland/gnome/screenshot_permission.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QMap>
#include <QStringList>

namespace pruvo {

namespace {

// The command that answers GNOME's question with "yes" for every program outside a sandbox, as
// its "Allow" button does.
const char* const kAllowCommand =
    "gdbus call --session --dest org.freedesktop.impl.portal.PermissionStore --object-path "
    "/org/freedesktop/impl/portal/PermissionStore --method "
    "org.freedesktop.impl.portal.PermissionStore.SetPermission screenshot true screenshot '' "
    "\"['yes']\"";

// The store answers in a moment; a session without one must not hold up the window.
constexpr int kStoreTimeoutMs = 2000;

}  // namespace

// The command ends the text on a line of its own, so it can be copied whole.
std::string GnomeRefusalReport() {
  return std::string(
             "GNOME refused the screenshot: it was told not to let programs take screenshots.\n"
             "To allow them, run this command once in a terminal, then take the shot again:\n") +
         kAllowCommand;
}

std::string GnomeQuestionReport() {
  return "GNOME has not answered the screenshot request: it asks once whether programs may take "
         "screenshots, and waits for the answer.\n"
         "Answer \"Allow\" in its question \"Allow Applications to Take Screenshots?\" on the "
         "screen, then take the shot again";
}

// Asks the store afresh each time and blocks for up to kStoreTimeoutMs. It only reads, so it never
// brings up the question; TakePicture calls it again after a failure because the answer may have
// changed meanwhile.
ScreenshotPermission ReadScreenshotPermission() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return ScreenshotPermission::Unknown;
  QDBusMessage lookup = QDBusMessage::createMethodCall(
      "org.freedesktop.impl.portal.PermissionStore", "/org/freedesktop/impl/portal/PermissionStore",
      "org.freedesktop.impl.portal.PermissionStore", "Lookup");
  // The table's name, then the entry's id within it.
  lookup << QString("screenshot") << QString("screenshot");
  const QDBusMessage reply = bus.call(lookup, QDBus::Block, kStoreTimeoutMs);
  if (reply.type() != QDBusMessage::ReplyMessage) {
    // A table without the entry: no program has been answered yet.
    if (reply.errorName() == "org.freedesktop.portal.Error.NotFound") {
      return ScreenshotPermission::NotAnswered;
    }
    // A timeout or a missing store says nothing about the answer, so it is kept apart from
    // NotAnswered, which would send the user looking for a question.
    return ScreenshotPermission::Unknown;
  }
  if (reply.arguments().isEmpty()) return ScreenshotPermission::Unknown;
  // a{sas}: application id -> its answers.
  QMap<QString, QStringList> permissions;
  reply.arguments().at(0).value<QDBusArgument>() >> permissions;
  // Only this key counts; answers kept under other application ids are passed over.
  const auto entry = permissions.constFind(QString());
  if (entry == permissions.constEnd() || entry->isEmpty()) return ScreenshotPermission::NotAnswered;
  // The first string decides: a list of "yes" gives Allowed. A word other than "yes" or "no" is
  // treated below like no answer at all.
  if (entry->first() == "yes") return ScreenshotPermission::Allowed;
  if (entry->first() == "no") return ScreenshotPermission::Refused;
  return ScreenshotPermission::NotAnswered;
}

// PermissionNote takes a text that is not empty as a question in the way and passes that on to
// GnomeExtensionNote, so Refused counts there as well as NotAnswered.
std::string ScreenshotPermissionNote(ScreenshotPermission permission) {
  switch (permission) {
    case ScreenshotPermission::NotAnswered:
      return "GNOME asks once whether programs may take screenshots: at the first shot, answer "
             "\"Allow\" in its question on the screen.";
    case ScreenshotPermission::Refused:
      return "GNOME does not let programs take screenshots, so shots fail. The failure report "
             "says how to allow them.";
    // Named instead of left to a default, so that compilers can warn when a new value is not
    // handled.
    case ScreenshotPermission::Allowed:
    case ScreenshotPermission::Unknown:
      break;
  }
  return {};
}

}  // namespace pruvo
