// SPDX-License-Identifier: MIT
// The program's modal message box, and the failure report built on it: every event handler runs
// through RunGuarded, so that no exception reaches Qt's event loop; a failure is shown in an
// error box captioned with the application title.
#pragma once

#include <QString>
#include <functional>
#include <string>

class QWidget;

namespace pruvo {

enum class MessageKind { Error, Information };

// Shows a modal box over `window`: the kind's icon, the text (a carriage return or a line feed
// breaks the line) and one OK button with the focus. The box keeps in front of the window,
// however the window is shown or activated meanwhile, and lies wholly on the screen; the call
// returns when it is closed.
void ShowMessageBox(QWidget* window, MessageKind kind, const QString& caption, const QString& text);

void SetFailureReportCaption(const std::string& caption);
// Runs the handler; a failure ends it there, and its report opens once the event that ran the
// handler has been handled.
void RunGuarded(QWidget* parent, const std::function<void()>& handler);

}  // namespace pruvo
