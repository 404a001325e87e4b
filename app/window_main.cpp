// The program proper, loaded by its entry once the command line has been answered: starts hidden
// with only its tray icon; the window holds every setting.
#include "app/window_main.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <clocale>
#include <cstdio>

#include "app/failure_report.h"
#include "app/main_window.h"
#include "app/program_paths.h"
#include "app/session_display.h"
#include "app/shot_service.h"
#include "platform/core/display.h"
#include "platform/core/files.h"

namespace {

// The toolkit's logical pixels per inch in device pixels (it scales its own pixels by the
// screen's ratio); 0 when it has no screen.
int ToolkitPixelsPerInch() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return 0;
  return qRound(screen->logicalDotsPerInchY() * screen->devicePixelRatio());
}

// The shot folder for this copy of the program; the user's pictures folder is made when the
// shots go there and it is missing, as the desktop would make it.
std::string PrepareShotFolder(const std::string& executable) {
  const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  const std::string folder = pruvo::ChooseShotFolder(executable, pictures.toStdString());
  if (folder != pruvo::ShotFolder(executable)) QDir().mkpath(pictures);
  return folder;
}

}  // namespace

extern "C" int PruvoWindowMain(int argc, char* argv[]) {
  std::setlocale(LC_ALL, "");
  // The toolkit keeps the colour dialog's custom colours in a settings file of the user's and
  // reads them back at the next start; this program stores nothing, so its settings go to a
  // folder that cannot be made.
  for (const auto format : {QSettings::NativeFormat, QSettings::IniFormat}) {
    QSettings::setPath(format, QSettings::UserScope, "/proc/self/no-settings");
    QSettings::setPath(format, QSettings::SystemScope, "/proc/self/no-settings");
  }
  const std::string executable = pruvo::ExecutablePath();
  const std::string title = pruvo::ApplicationTitle(executable);
  // Without a display the toolkit would end the process with an abort; say so and end first. An
  // X11 display is opened now, a Wayland session's once the toolkit has chosen its platform.
  std::unique_ptr<pruvo::Display> x11;
  std::string noDisplay;
  try {
    x11 = pruvo::Display::Open();
  } catch (const std::exception& e) {
    noDisplay = e.what();
  }
  if (!x11 && !pruvo::WaylandSessionNamed()) {
    std::fprintf(stderr, "%s: %s\n", title.c_str(), noDisplay.c_str());
    return 1;
  }
  QApplication app(argc, argv);
  std::unique_ptr<pruvo::Display> display;
  try {
    display = pruvo::OpenSessionDisplay(std::move(x11));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", title.c_str(), e.what());
    return 1;
  }

  // A Tahoma of the same metrics keeps every caption inside its control.
  const char* const tahoma = "/usr/share/wine/fonts/tahoma.ttf";
  QFontDatabase::addApplicationFont(tahoma);
  QFont font("Tahoma");
  font.setPixelSize(11);
  QApplication::setFont(font);

  pruvo::SetFailureReportCaption(title);
  QApplication::setApplicationName(QString::fromStdString(title));
  // Lets the desktop match the window to the installed desktop entry and its icon.
  QGuiApplication::setDesktopFileName("net.pruvo.ScreenShot");

  display->SetToolkitPixelsPerInch(ToolkitPixelsPerInch());
  display->PrepareCapture();

  pruvo::TForm1 form(*display, PrepareShotFolder(executable), title);
  // Closing the window is the one way to end the program: the loop ends with it, and the form
  // takes its tray icon along as it goes.
  form.setAttribute(Qt::WA_QuitOnClose, true);
  pruvo::ShotService shotService(form);
  return app.exec();
}
