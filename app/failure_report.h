// The failure report: every event handler runs through RunGuarded, so that no exception reaches
// Qt's event loop; a failure is shown in a message box captioned with the application title.
#pragma once

#include <functional>
#include <string>

class QWidget;

namespace pruvo {

void SetFailureReportCaption(const std::string& caption);
// Runs the handler; a failure is shown as the failure report and the handler ends there.
void RunGuarded(QWidget* parent, const std::function<void()>& handler);

}  // namespace pruvo
