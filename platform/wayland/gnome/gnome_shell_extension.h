// SPDX-License-Identifier: MIT
// The program's own GNOME Shell extension, pruvo-screenshot@pruvo.net, as the program speaks to
// it (net.pruvo.ScreenShot.GnomeShell on the session bus; its interface is
// gnome-extension/net.pruvo.ScreenShot.GnomeShell.xml): pictures the shell takes of itself,
// written into a memfd the program passes, with the pointer's place; the top bar's place; the
// Print key while the program runs; and an icon in the top bar. It answers only the program
// installed beside it.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/capture_path.h"
#include "platform/desktop_tray.h"
#include "platform/print_screen_source.h"

namespace pruvo {

class GnomeShellExtension : public QObject {
  Q_OBJECT

 public:
  // The extension when it runs and answers this program at version 2; none otherwise (not
  // installed, turned off, another copy of the program, another version). Needs the toolkit's
  // application object: its signals arrive through the event loop.
  static std::shared_ptr<GnomeShellExtension> Open();

  // A picture's rows (RGBA, 8 bits each, straight alpha, 4 x width bytes a row, top to bottom)
  // and where it lies, with the pointer's place at that moment, in the desktop picture's pixels
  // from the desktop's top-left corner.
  struct Picture {
    std::shared_ptr<const uint8_t> rgba;
    Rect place;
    Point pointer;
  };
  // The desktop, or the focused window with or without its frame; the pointer's image drawn in
  // when `pointer`. None for a window when no window has the focus. Raises Exception when the
  // shell does not deliver it.
  std::optional<Picture> Capture(bool window, bool frame, bool pointer);
  // The top bar's place; none while it is hidden or unknown.
  std::optional<Rect> TopBar();

  // From now on each press of Print is told through PrintPressed, until the program ends.
  void TakePrintKey();
  // An icon in the top bar with `tip` as its tip, until HideTrayIcon or the program ends; a left
  // click on it is told through TrayActivated.
  void ShowTrayIcon(const QString& tip);
  void HideTrayIcon();
  // Whether the extension is on the bus now.
  bool Running() const;

 signals:
  void PrintPressed();
  void TrayActivated();

 private slots:
  // The extension came back (turned on again, or a new shell): what it was asked to keep while
  // the program runs is asked again.
  void Returned();
  void OnPrintPressed() { emit PrintPressed(); }
  void OnTrayActivated() { emit TrayActivated(); }

 private:
  GnomeShellExtension() = default;
  void Subscribe();

  bool printKey_ = false;
  std::optional<QString> trayTip_;
};

// The Print key as the extension tells it: one press, one PrintPressed.
std::unique_ptr<PrintScreenSource> OpenGnomeExtensionPrintScreen(
    std::shared_ptr<GnomeShellExtension> extension);

// The icon in GNOME's top bar, in place of a StatusNotifierItem.
std::unique_ptr<DesktopTray> OpenGnomeExtensionTray(std::shared_ptr<GnomeShellExtension> extension);

// What the window says about the extension where its path is not taken: that it is installed but
// off (with the command that turns it on), installed but not yet seen by the shell, on but not
// answering this copy; or, when `questionOpen` (GNOME's screenshot question is what stands in the
// way), that it is not installed. Empty when there is nothing to say.
std::string GnomeExtensionNote(bool questionOpen);

}  // namespace pruvo
