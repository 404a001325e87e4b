// SPDX-License-Identifier: MIT
// For the desktop tests, linked only into the test build of the program: when PRUVO_WIDGET_DUMP
// names a file, each SIGUSR1 writes the live state of the window's widgets, the tray icon and any
// open dialog into it. It installs itself when the application object is made, and finds the
// window (the top-level widget holding the shot button) once the event loop runs.
#include <sys/socket.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QAbstractButton>
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSaveFile>
#include <QSocketNotifier>
#include <QSystemTrayIcon>
#include <QTextStream>
#include <QTimer>
#include <QToolTip>
#include <csignal>
#include <cstdlib>

namespace pruvo::test {

namespace {

int g_signalPipe[2] = {-1, -1};

// The harness changes the property _PRUVO_TEST_SYNC on the window after the input it sends; the
// X server delivers the change after that input, so once the dump shows the change counted, the
// program has handled the input.
class SyncCounter : public QAbstractNativeEventFilter {
 public:
  explicit SyncCounter(xcb_connection_t* connection) {
    const char name[] = "_PRUVO_TEST_SYNC";
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
    if (reply) atom_ = reply->atom;
    std::free(reply);
  }
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t" || atom_ == XCB_NONE) return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY &&
        reinterpret_cast<const xcb_property_notify_event_t*>(event)->atom == atom_) {
      ++count;
    }
    return false;
  }
  long count = 0;

 private:
  xcb_atom_t atom_ = XCB_NONE;
};

SyncCounter* g_sync = nullptr;

void OnSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
}

QString Escape(QString text) {
  return text.replace('\\', "\\\\").replace('\n', "\\n").replace('\r', "\\r");
}

QString TextOf(QWidget* w) {
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
  return w->property("text").toString();
}

void Write(const QString& path, QWidget* window, QSystemTrayIcon* tray) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return;
  QTextStream out(&file);
  const QRect frame = window->frameGeometry();
  if (g_sync) out << "sync " << g_sync->count << '\n';
  out << "window " << window->winId() << ' ' << int(window->isVisible()) << ' ' << frame.x() << ' '
      << frame.y() << ' ' << frame.width() << ' ' << frame.height() << ' ' << window->width() << ' '
      << window->height() << '\n';
  // No toolkit icon where the desktop shows the program's icon itself.
  if (tray) {
    const QRect icon = tray->geometry();
    out << "tray " << icon.x() << ' ' << icon.y() << ' ' << icon.width() << ' ' << icon.height()
        << ' ' << int(tray->isVisible()) << ' ' << int(QSystemTrayIcon::isSystemTrayAvailable())
        << ' ' << Escape(tray->toolTip()) << '\n';
  }
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (w->objectName().isEmpty()) continue;
    const QPoint global = w->mapToGlobal(QPoint(0, 0));
    out << "widget " << w->objectName() << ' ' << w->metaObject()->className() << ' ' << w->x()
        << ' ' << w->y() << ' ' << w->width() << ' ' << w->height() << ' ' << global.x() << ' '
        << global.y() << ' ' << int(w->isVisible()) << ' ' << int(w->isEnabled()) << ' '
        << int(qobject_cast<QAbstractButton*>(w) && qobject_cast<QAbstractButton*>(w)->isChecked())
        << ' ' << Escape(TextOf(w)) << '\n';
    // The tip that tells why a control is disabled on this desktop, among others.
    if (!w->toolTip().isEmpty())
      out << "tip " << w->objectName() << ' ' << Escape(w->toolTip()) << '\n';
    // The room the widget's caption asks for: its size hint, or for wrapped text the height
    // its width needs.
    auto* label = qobject_cast<QLabel*>(w);
    const QSize hint = w->sizeHint();
    const int needed =
        label && label->wordWrap() ? label->heightForWidth(w->width()) : hint.height();
    out << "fit " << w->objectName() << ' ' << hint.width() << ' ' << needed << ' '
        << int(label && label->wordWrap()) << '\n';
  }
  // The focus chain from the first control, as Tab walks it.
  out << "tab";
  if (QWidget* first = window->findChild<QWidget*>("btn_screenshot")) {
    QWidget* w = first;
    do {
      if (w->focusPolicy() & Qt::TabFocus && !w->objectName().isEmpty())
        out << ' ' << w->objectName();
      w = w->nextInFocusChain();
    } while (w && w != first);
  }
  out << '\n';
  if (QWidget* focus = QApplication::focusWidget()) out << "focus " << focus->objectName() << '\n';
  if (QToolTip::isVisible()) out << "tooltip " << Escape(QToolTip::text()) << '\n';
  // A message box carries its text as a property; other dialogs have none.
  if (QWidget* modal = QApplication::activeModalWidget()) {
    out << "dialog " << modal->winId() << ' ' << Escape(modal->windowTitle()) << '\t'
        << Escape(modal->property("text").toString()) << '\n';
  }
  out.flush();
  file.commit();
}

// The program's window, once it exists.
QWidget* MainWindow() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->findChild<QWidget*>("btn_screenshot")) return w;
  }
  return nullptr;
}

// Where no test may type into the window (a compositor without a virtual keyboard), the test
// names buttons in the file PRUVO_WIDGET_DUMP.clicks: each is clicked before the next dump.
void ClickNamed(QWidget* window, const QString& path) {
  QFile file(path + ".clicks");
  if (!file.open(QIODevice::ReadOnly)) return;
  const QStringList names = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
  file.remove();
  for (const QString& name : names) {
    if (auto* button = window->findChild<QAbstractButton*>(name.trimmed())) button->click();
  }
}

void WriteNow(const QString& path) {
  if (QWidget* window = MainWindow()) {
    ClickNamed(window, path);
    Write(path, window, window->findChild<QSystemTrayIcon*>());
  }
}

void InstallWidgetDump() {
  const QString path = qEnvironmentVariable("PRUVO_WIDGET_DUMP");
  if (path.isEmpty()) return;
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0) return;
  if (auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>()) {
    g_sync = new SyncCounter(x11->connection());
    qApp->installNativeEventFilter(g_sync);
  }
  auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, qApp);
  QObject::connect(notifier, &QSocketNotifier::activated, qApp, [=] {
    char buffer[64];
    [[maybe_unused]] const ssize_t n = ::read(g_signalPipe[0], buffer, sizeof buffer);
    WriteNow(path);
  });
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  action.sa_flags = SA_RESTART;
  sigaction(SIGUSR1, &action, nullptr);
  // The first dump, once the loop runs and the window exists, tells the tests that the handler
  // is in place.
  QTimer::singleShot(0, qApp, [=] { WriteNow(path); });
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallWidgetDump)

}  // namespace pruvo::test
