// For the desktop tests: when PRUVO_WIDGET_DUMP names a file, each SIGUSR1 writes the live
// state of the window's widgets, the tray icon and any open dialog into it.
#pragma once

class QWidget;
class QSystemTrayIcon;

namespace pruvo {

void InstallWidgetDump(QWidget* window, QSystemTrayIcon* trayIcon);

}  // namespace pruvo
