// SPDX-License-Identifier: MIT
// TForm1: the program's one window over the toolkit's widgets. Its controls hold every shot
// setting; what it does with them is FormLogic's, which the shot reads them through.
#pragma once

#include <QColor>
#include <QColorDialog>
#include <QWidget>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "app/form_logic.h"
#include "platform/desktop_tray.h"

class QLabel;
class QPushButton;
class QTimer;
class QSystemTrayIcon;

namespace pruvo {

class Swatch;

class TForm1 : public QWidget, public FormLogic {
  Q_OBJECT

 public:
  // `printScreen` is null where the desktop's own binding runs the shot instead; `desktopTray`,
  // where the desktop shows the program's icon itself, stands in for the toolkit's tray icon.
  TForm1(CapturePath& display, PrintScreenSource* printScreen, DesktopTray* desktopTray,
         std::string shotFolder, std::string title);
  ~TForm1() override;

  // A shot asked for from outside the window (the --shot command), run as a click on the
  // button. `answer` hears the outcome (empty when the file was written) before a failure is
  // reported.
  void ShotRequested(const std::function<void(const std::string&)>& answer);
  // Shows the window, as a click on the tray icon does when it is hidden.
  void ShowForm() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

  // FormLogic
  std::string Text(std::string_view control) const override;
  void SetText(std::string_view control, const std::string& text) override;
  bool Checked(std::string_view control) const override;
  Rgb Colour(std::string_view control) const override;
  bool Enabled(std::string_view control) const override;
  void SetEnabled(std::string_view control, bool enabled) override;
  void SetTip(std::string_view control, const std::string& tip) override;
  bool Focused(std::string_view control) const override;
  void Focus(std::string_view control) override;
  void Click(std::string_view button) override;
  void ShowCursorPreview() override;
  bool FormVisible() const override;
  void HideForm() override;
  bool TrayHoldsIcon() override;
  bool KeyPollRunning() const override;
  void RunKeyPoll(bool run) override;

 private:
  void FormCreate();
  void BuildControls();
  // `tick` is one of the form logic's own: called on its part of the window.
  QTimer* MakeTimer(const char* name, int interval, void (FormLogic::*tick)());
  void SetTabOrder();
  void PlaceTopRight();
  void UpdatePermissionNote();
  // The control of that name; one missing is a fault of the build.
  QWidget* Control(std::string_view name) const;

  void btn_screenshotClick();
  void shp_colourMouseUp();
  void About1Click();
  void Author1Click();
  void TrayIconActivated(int reason);

  std::string title_;

  // Every named control of the table, radio items included.
  std::map<std::string, QWidget*, std::less<>> controls_;
  QPushButton* btn_screenshot = nullptr;
  QLabel* img_cursoricon = nullptr;
  Swatch* shp_colour = nullptr;
  QLabel* lbl_permissionnote = nullptr;

  QTimer* TimerIcon = nullptr;
  QTimer* TimerStartScreenShot = nullptr;
  QTimer* TrayWatch = nullptr;
  QColorDialog* ColorDialog = nullptr;
  QColor dialogColour_ = Qt::black;
  QSystemTrayIcon* trayIcon_ = nullptr;
  DesktopTray* const desktopTray_;
  bool placed_ = false;
};

}  // namespace pruvo
