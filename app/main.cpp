// Pruvo ScreenShot: starts hidden with only its tray icon; the window holds every setting.
#include <QApplication>
#include <QFontDatabase>
#include <QMessageBox>
#include <clocale>
#include <cstdio>

#include "app/failure_report.h"
#include "app/unit1.h"
#include "platform/display.h"
#include "platform/files.h"

int main(int argc, char* argv[]) {
  std::setlocale(LC_ALL, "");
  QApplication app(argc, argv);
  app.setQuitOnLastWindowClosed(false);

  // A Tahoma of the same metrics keeps every caption inside its control.
  const char* const tahoma = "/usr/share/wine/fonts/tahoma.ttf";
  QFontDatabase::addApplicationFont(tahoma);
  QFont font("Tahoma");
  font.setPixelSize(11);
  QApplication::setFont(font);

  const std::string executable = pruvo::ExecutablePath();
  const std::string title = pruvo::ApplicationTitle(executable);
  pruvo::SetFailureReportCaption(title);
  QApplication::setApplicationName(QString::fromStdString(title));

  std::unique_ptr<pruvo::Display> display;
  try {
    display = pruvo::Display::Open();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", title.c_str(), e.what());
    return 1;
  }
  display->PrepareCapture();

  pruvo::TForm1 form(*display, pruvo::ShotFolder(executable), title);
  // Closing the window is the one way to end the program.
  QObject::connect(&app, &QApplication::lastWindowClosed, &app, &QApplication::quit);
  form.setAttribute(Qt::WA_QuitOnClose, true);
  app.setQuitOnLastWindowClosed(true);
  return app.exec();
}
