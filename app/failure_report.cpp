#include "app/failure_report.h"

#include <QMessageBox>
#include <QString>

#include "platform/exceptions.h"

namespace pruvo {

namespace {
std::string& Caption() {
  static std::string caption;
  return caption;
}
}  // namespace

void SetFailureReportCaption(const std::string& caption) {
  Caption() = caption;
}

void RunGuarded(QWidget* parent, const std::function<void()>& handler) {
  std::string message;
  try {
    handler();
    return;
  } catch (const std::bad_alloc&) {
    message = EOutOfMemory().what();
  } catch (const std::exception& e) {
    message = e.what();
  }
  QMessageBox box(QMessageBox::Critical, QString::fromStdString(Caption()),
                  QString::fromStdString(FailureReportText(message)), QMessageBox::Ok, parent);
  // Modal to the window only: the tray icon still shows and hides it meanwhile.
  box.setWindowModality(Qt::WindowModal);
  box.exec();
}

}  // namespace pruvo
