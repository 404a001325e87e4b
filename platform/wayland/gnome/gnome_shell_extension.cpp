// SPDX-License-Identifier: MIT
#include "platform/wayland/gnome/gnome_shell_extension.h"

#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QStandardPaths>
#include <QVariantMap>
#include <cerrno>
#include <cstring>

#include "core/exceptions.h"
#include "platform/wayland/handed_descriptor.h"

namespace pruvo {

namespace {

// The bus name is the interface's name too.
const char* const kService = "net.pruvo.ScreenShot.GnomeShell";
// Open also reads the version property under this name, so the bus name, the interface and the two
// signals all follow from kService.
const char* const kInterface = kService;
const char* const kPath = "/net/pruvo/ScreenShot/GnomeShell";
// Compared for equality in Open: an extension of version 1 or 3 is turned away just as a missing
// one is.
constexpr uint kVersion = 2;

// The one error that Capture turns into an empty result, and only when a window was asked for.
const char* const kNoWindow = "net.pruvo.ScreenShot.GnomeShell.Error.NoWindow";
// Stands alone or opens a longer text: Capture adds the system's error, the bus's error or the
// byte count after a colon.
const char* const kNotDelivered = "GNOME Shell did not deliver the screenshot";
const char* const kGone =
    "The program's GNOME Shell extension no longer answers: it was turned off, or GNOME Shell "
    "started again without it. Turn it on again, then take the shot again:\n"
    "gnome-extensions enable pruvo-screenshot@pruvo.net";

// The shell answers at once; a shell that hangs must not hold up the window for long.
constexpr int kQuickMs = 2000;
// The shell encodes a picture of a large desktop before it answers.
constexpr int kCaptureMs = 10000;

// Builds the message without sending it, so that the caller can add arguments and choose how it
// goes: blocking, asynchronous or with a descriptor.
QDBusMessage Method(const char* name) {
  return QDBusMessage::createMethodCall(kService, kPath, kInterface, name);
}

// QDBus::Block waits without running the event loop, so no slot of the program runs in the middle
// of a call. A timeout comes back as an error message, which Answered rejects.
QDBusMessage Call(const QDBusMessage& call, int timeoutMs = kQuickMs) {
  return QDBusConnection::sessionBus().call(call, QDBus::Block, timeoutMs);
}

// Must pass before arguments are read by index, since RectOf does no range check. It checks the
// count but no types: a value that is no number later reads as 0.
bool Answered(const QDBusMessage& reply, int count) {
  return reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == count;
}

// Four numbers of an answer from `first` on, as a rectangle.
Rect RectOf(const QVariantList& values, int first) {
  // The answer holds a corner and a size, Rect holds edges: 10, 20, 300, 40 becomes {10, 20, 310,
  // 60}.
  const int x = values.at(first).toInt(), y = values.at(first + 1).toInt();
  return {x, y, x + values.at(first + 2).toInt(), y + values.at(first + 3).toInt()};
}

}  // namespace

// Goes from the cheapest test to the dearest and gives null at the first that fails. The
// connection is tested first because interface() is null without one.
std::shared_ptr<GnomeShellExtension> GnomeShellExtension::Open() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() || !bus.interface()->isServiceRegistered(kService)) return nullptr;
  QDBusMessage get =
      QDBusMessage::createMethodCall(kService, kPath, "org.freedesktop.DBus.Properties", "Get");
  get << QString(kInterface) << QString("Version");
  const QDBusMessage version = Call(get);
  // Properties.Get wraps the value in a variant, which has to be opened before the number can be
  // read. Anything that is no number gives 0 and so fails the comparison.
  if (!Answered(version, 1) ||
      version.arguments().first().value<QDBusVariant>().variant().toUInt() != kVersion) {
    return nullptr;
  }
  // Its methods answer the installed program alone: a copy elsewhere is refused here.
  if (!Answered(Call(Method("TopBar")), 4)) return nullptr;
  // The constructor is private, which rules out make_shared.
  auto extension = std::shared_ptr<GnomeShellExtension>(new GnomeShellExtension());
  extension->Subscribe();
  return extension;
}

// Relays the bus signals as Qt signals of this object, which the Print key source and the tray
// then connect to. Open calls it once for each object; a second call would deliver each press
// twice.
void GnomeShellExtension::Subscribe() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  // Both signals are sent to this program alone.
  bus.connect(kService, kPath, kInterface, "PrintPressed", this, SLOT(OnPrintPressed()));
  bus.connect(kService, kPath, kInterface, "TrayActivated", this, SLOT(OnTrayActivated()));
  // Tells only of the name appearing, not of its loss, which Running finds out by asking. The name
  // is already there when Open gets here, so Returned waits for a later start. The watcher is this
  // object's child and goes with it.
  auto* watcher =
      new QDBusServiceWatcher(kService, bus, QDBusServiceWatcher::WatchForRegistration, this);
  connect(watcher, &QDBusServiceWatcher::serviceRegistered, this, &GnomeShellExtension::Returned);
}

// Hands the shell an empty memfd, then checks the answer's numbers against what was written before
// mapping it. An empty result means only that no window had the focus; the other failures raise
// Exception.
std::optional<GnomeShellExtension::Picture> GnomeShellExtension::Capture(bool window, bool frame,
                                                                         bool pointer) {
  // The shell writes the picture into memory of the program's, not into a file.
  OwnedDescriptor memory(::memfd_create("pruvo-gnome-shot", MFD_CLOEXEC));
  if (memory.fd < 0) throw Exception(std::string(kNotDelivered) + ": " + std::strerror(errno));
  QDBusMessage call = Method("Capture");
  // CallHandingDescriptor appends the descriptor after these three, so the order here is the
  // method's own argument order.
  call << QString(window ? "window" : "desktop") << frame << pointer;
  const QDBusMessage reply = CallHandingDescriptor(call, memory.fd, kCaptureMs);
  if (reply.type() != QDBusMessage::ReplyMessage) {
    // The same error on a desktop shot falls through to the exception below.
    if (window && reply.errorName() == kNoWindow) return std::nullopt;
    // The bus itself answers so when nobody owns the name: the extension was there at Open and has
    // gone since.
    if (reply.errorName() == "org.freedesktop.DBus.Error.ServiceUnknown") throw Exception(kGone);
    const QString why = reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
    throw Exception(std::string(kNotDelivered) + ": " + why.toStdString());
  }
  // Six numbers: the picture's x, y, width and height, then the pointer's x and y.
  if (!Answered(reply, 6)) throw Exception(kNotDelivered);
  const QVariantList out = reply.arguments();
  Picture picture{{}, RectOf(out, 0), {out.at(4).toInt(), out.at(5).toInt()}};
  // 64 bits keep the byte count below from overflowing: 30000 x 20000 pixels take 2,400,000,000
  // bytes, more than an int holds.
  const qint64 width = picture.place.Width(), height = picture.place.Height();
  // Has to come before the size check: a width of 0 would match an empty memfd, and a mapping of
  // no bytes fails.
  if (width <= 0 || height <= 0) throw Exception(kNotDelivered);
  // The rows fill the memfd, and nothing else.
  struct stat written {};
  // Readers of the picture go by `place` alone, and touching mapped pages past the end of a
  // shorter file kills the process with SIGBUS. A 1920 x 1080 picture must be exactly 8,294,400
  // bytes.
  if (::fstat(memory.fd, &written) != 0 || written.st_size != width * height * 4) {
    throw Exception(std::string(kNotDelivered) + ": " + std::to_string(written.st_size) +
                    " bytes for " + std::to_string(width) + " x " + std::to_string(height) +
                    " pixels");
  }
  // Mapped, not read: the shell's pages are the picture, with no copy and no fresh page to fault
  // in one by one.
  void* rows =
      ::mmap(nullptr, size_t(written.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, memory.fd, 0);
  if (rows == MAP_FAILED) throw Exception(std::string(kNotDelivered) + ": " + std::strerror(errno));
  // The mapping outlives the descriptor, which closes on return, and lasts until the last copy of
  // the pointer goes. The deleter carries the size because munmap needs it and is given only the
  // address.
  picture.rgba = std::shared_ptr<const uint8_t>(static_cast<const uint8_t*>(rows),
                                                [size = size_t(written.st_size)](const uint8_t* p) {
                                                  ::munmap(const_cast<uint8_t*>(p), size);
                                                });
  return picture;
}

std::optional<Rect> GnomeShellExtension::TopBar() {
  const QDBusMessage reply = Call(Method("TopBar"));
  if (!Answered(reply, 4)) return std::nullopt;
  const Rect bar = RectOf(reply.arguments(), 0);
  // Callers thus never receive an empty rectangle as the bar's place.
  if (bar.Width() <= 0 || bar.Height() <= 0) return std::nullopt;
  return bar;
}

// The wish is noted before the call goes out, so Returned can repeat it even if nobody is on the
// bus now. The answer is not waited for.
void GnomeShellExtension::TakePrintKey() {
  printKey_ = true;
  QDBusConnection::sessionBus().asyncCall(Method("TakePrintKey"));
}

// A later call replaces the remembered tip. From Returned, `tip` is trayTip_'s own string, and
// assigning a QString to itself leaves it as it was.
void GnomeShellExtension::ShowTrayIcon(const QString& tip) {
  trayTip_ = tip;
  QDBusMessage call = Method("ShowTrayIcon");
  call << tip;
  QDBusConnection::sessionBus().asyncCall(call);
}

void GnomeShellExtension::HideTrayIcon() {
  // Forgotten first, or Returned would bring the icon back when the extension next starts.
  trayTip_.reset();
  QDBusConnection::sessionBus().asyncCall(Method("HideTrayIcon"));
}

// Asks the bus afresh at each call and waits for its answer; nothing is remembered between calls.
bool GnomeShellExtension::Running() const {
  const QDBusConnection bus = QDBusConnection::sessionBus();
  return bus.isConnected() && bus.interface()->isServiceRegistered(kService);
}

void GnomeShellExtension::Returned() {
  if (printKey_) TakePrintKey();
  if (trayTip_) ShowTrayIcon(*trayTip_);
}

namespace {

// Each PrintPressed counts in an event descriptor, which also wakes the key poll.
class ExtensionPrintScreen final : public PrintScreenSource {
 public:
  // Takes over `eventFd`, which closes with this object. The handler holds the bare number, so it
  // must not run after that.
  ExtensionPrintScreen(std::shared_ptr<GnomeShellExtension> extension, int eventFd)
      : extension_(std::move(extension)), presses_(eventFd) {
    pressed_ =
        QObject::connect(extension_.get(), &GnomeShellExtension::PrintPressed, [fd = eventFd] {
          // An event descriptor takes exactly eight bytes and adds their value to its counter.
          const uint64_t one = 1;
          [[maybe_unused]] const ssize_t n = ::write(fd, &one, sizeof one);
        });
    extension_->TakePrintKey();
  }
  // Runs before the members go, so no press can be written to a closed descriptor. The shared
  // extension may live on.
  ~ExtensionPrintScreen() override { QObject::disconnect(pressed_); }

  // One read takes the whole counter and sets it to 0: three presses since the last read give one
  // true, then false. With no press the read fails at once, as the descriptor does not block.
  bool TakePress() override {
    uint64_t count = 0;
    return ::read(presses_.fd, &count, sizeof count) == sizeof count && count > 0;
  }
  int EventDescriptor() override { return presses_.fd; }

 private:
  std::shared_ptr<GnomeShellExtension> extension_;
  OwnedDescriptor presses_;
  QMetaObject::Connection pressed_;
};

class ExtensionTray final : public DesktopTray {
 public:
  explicit ExtensionTray(std::shared_ptr<GnomeShellExtension> extension)
      : extension_(std::move(extension)) {}
  ~ExtensionTray() override { QObject::disconnect(clicked_); }

  void Show(const std::string& tip, std::function<void()> leftClick) override {
    // Without this a second Show would leave the earlier handler connected, and one click would
    // run both.
    QObject::disconnect(clicked_);
    clicked_ = QObject::connect(extension_.get(), &GnomeShellExtension::TrayActivated,
                                std::move(leftClick));
    extension_->ShowTrayIcon(QString::fromStdString(tip));
    shown_ = true;
  }
  void Hide() override {
    QObject::disconnect(clicked_);
    extension_->HideTrayIcon();
    shown_ = false;
  }
  // `shown_` says only what was asked for. It stays set while the extension is away, so this turns
  // true again once the extension is back and Returned has asked for the icon.
  bool HoldsIcon() override { return shown_ && extension_->Running(); }

 private:
  std::shared_ptr<GnomeShellExtension> extension_;
  QMetaObject::Connection clicked_;
  bool shown_ = false;
};

const char* const kUuid = "pruvo-screenshot@pruvo.net";

// What the shell knows of the extension: its state, or none when it has not loaded it.
std::optional<int> ShellExtensionState() {
  // Put to the shell, not to the extension, so it gets an answer for one that is off as well.
  QDBusMessage call = QDBusMessage::createMethodCall(
      "org.gnome.Shell", "/org/gnome/Shell", "org.gnome.Shell.Extensions", "GetExtensionInfo");
  call << QString(kUuid);
  const QDBusMessage reply = Call(call);
  if (!Answered(reply, 1)) return std::nullopt;
  const QVariantMap info = qdbus_cast<QVariantMap>(reply.arguments().first());
  if (info.isEmpty() || !info.contains("state")) return std::nullopt;
  // Read as a double and cut to a whole number: 2.0 gives kOff.
  return static_cast<int>(info.value("state").toDouble());
}

// Whether the extension's files lie where the shell looks for extensions.
bool ExtensionInstalled() {
  // Looks in the user's data directory and then in the system's; the first match is enough.
  return !QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                 QString("gnome-shell/extensions/%1/metadata.json").arg(kUuid))
              .isEmpty();
}

// The shell's extension states (GNOME 43 to 48).
enum ExtensionState {
  // A state not listed here, such as 5, takes the default branch in GnomeExtensionNote and is
  // judged by the installed files.
  kOn = 1,
  kOff = 2,
  kError = 3,
  kOutOfDate = 4,
  kInitialized = 6,
  kTurningOff = 7,
  kTurningOn = 8,
};

const char* const kTurnOn = "gnome-extensions enable pruvo-screenshot@pruvo.net";

}  // namespace

std::unique_ptr<PrintScreenSource> OpenGnomeExtensionPrintScreen(
    std::shared_ptr<GnomeShellExtension> extension) {
  // EFD_NONBLOCK is what lets TakePress return false when no key was pressed; a blocking read
  // would hang there.
  const int eventFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (eventFd < 0) return nullptr;
  return std::make_unique<ExtensionPrintScreen>(std::move(extension), eventFd);
}

std::unique_ptr<DesktopTray> OpenGnomeExtensionTray(
    std::shared_ptr<GnomeShellExtension> extension) {
  return std::make_unique<ExtensionTray>(std::move(extension));
}

// The shell's own word comes first, then the files on disk. `questionOpen` matters only when
// neither shows the extension.
std::string GnomeExtensionNote(bool questionOpen) {
  const std::string what = "the active window, the pointer, Print and the top-bar icon";
  if (const auto state = ShellExtensionState()) {
    switch (*state) {
      case kOn:
      case kTurningOn:
        return "The program's GNOME Shell extension is on, but it answers only the program "
               "installed beside it, of its own version: this copy takes its shots through "
               "GNOME's screenshot portal.";
      case kOff:
      case kInitialized:
      case kTurningOff:
        return "The program's GNOME Shell extension is installed but off. Turn it on for " + what +
               ", with no screenshot question: " + kTurnOn;
      case kError:
      case kOutOfDate:
        return "GNOME Shell cannot run the program's GNOME Shell extension; "
               "`gnome-extensions info pruvo-screenshot@pruvo.net` says why.";
      default:
        break;
    }
  }
  // Reached when the shell reports no state, or one the switch does not list.
  if (ExtensionInstalled()) {
    return "The program's GNOME Shell extension is installed, but on Wayland GNOME Shell sees a "
           "newly installed extension only after the next log-in. Log out and in again, then "
           "turn it on: " +
           std::string(kTurnOn);
  }
  if (!questionOpen) return {};
  return "The program's GNOME Shell extension is not installed: with it, shots need no question, "
         "and " +
         what + " work.";
}

}  // namespace pruvo
