// Pruvo ScreenShot: starts hidden with only its tray icon; the window holds every setting.
#include <QApplication>
#include <QFontDatabase>
#include <QSettings>
#include <clocale>
#include <cstdio>

#include "app/failure_report.h"
#include "app/session_display.h"
#include "app/shot_service.h"
#include "app/unit1.h"
#include "platform/display.h"
#include "platform/files.h"
#include "writers/jpeg_writer.h"

int main(int argc, char* argv[]) {
  if (const auto status = pruvo::RunShotCommand(argc, argv)) return *status;
  std::setlocale(LC_ALL, "");
  // The toolkit keeps the colour dialog's custom colours in a settings file of the user's and
  // reads them back at the next start; this program stores nothing, so its settings go to a
  // folder that cannot be made.
  for (const auto format : {QSettings::NativeFormat, QSettings::IniFormat}) {
    QSettings::setPath(format, QSettings::UserScope, "/proc/self/no-settings");
    QSettings::setPath(format, QSettings::SystemScope, "/proc/self/no-settings");
  }
  QApplication app(argc, argv);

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
    display = pruvo::OpenSessionDisplay();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", title.c_str(), e.what());
    return 1;
  }
  display->PrepareCapture();
  // A JPEG object's decoding format starts from the display's depth, read once.
  pruvo::TJPEGImage::SetDisplayBitsPerPixel(display->BitsPerPixel());

  pruvo::TForm1 form(*display, pruvo::ShotFolder(executable), title);
  // Closing the window is the one way to end the program: the loop ends with it, and the form
  // takes its tray icon along as it goes.
  form.setAttribute(Qt::WA_QuitOnClose, true);
  pruvo::ShotService shotService(form);
  return app.exec();
}
