// SPDX-License-Identifier: MIT
// The program proper, loaded by its entry once the command line has been answered: starts hidden
// with only its tray icon; the window holds every setting.
#include "app/window_module.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <clocale>
#include <cstdio>
#include <exception>
#include <optional>

#include "app/display_backend.h"
#include "app/failure_report.h"
#include "app/form1.h"
#include "app/program_paths.h"
#include "app/shot_service.h"
#include "core/files.h"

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

int ReportNoDisplay(const std::string& title, const std::exception& e) {
  std::fprintf(stderr, "%s: %s\n", title.c_str(), e.what());
  return 1;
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
  // Without a display the toolkit would end the process with an abort; say so and end first.
  std::optional<pruvo::DisplayBackend> early;
  try {
    early = pruvo::OpenBackendBeforeToolkit();
  } catch (const std::exception& e) {
    return ReportNoDisplay(title, e);
  }
  QApplication app(argc, argv);
  if (pruvo::HandOverToRunningCopy()) {
    std::fprintf(stderr, "%s: a copy runs already in this session; its window is shown\n",
                 title.c_str());
    return 0;
  }
  pruvo::DisplayBackend backend;
  try {
    backend = pruvo::ChooseDisplayBackend(std::move(early));
  } catch (const std::exception& e) {
    return ReportNoDisplay(title, e);
  }
  pruvo::CapturePath& display = *backend.display;
  std::fprintf(stderr, "%s: %s\n", title.c_str(), backend.chosen.c_str());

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

  display.SetToolkitPixelsPerInch(ToolkitPixelsPerInch());
  display.PrepareCapture();

  pruvo::TForm1 form(display, backend.printScreen.get(), backend.tray.get(),
                     PrepareShotFolder(executable), title);
  // Closing the window is the one way to end the program: the loop ends with it, and the form
  // takes its tray icon along as it goes.
  form.setAttribute(Qt::WA_QuitOnClose, true);
  pruvo::ShotService shotService(form);
  return app.exec();
}
