// SPDX-License-Identifier: MIT
// TForm1: the program's one window. Its controls hold every shot setting; the shot reads them
// through the ShotControls view at the moment each step needs them.
#pragma once

#include <QColor>
#include <QColorDialog>
#include <QWidget>
#include <functional>
#include <memory>

#include "platform/core/display.h"
#include "platform/core/print_screen_source.h"
#include "shot/shot_command.h"
#include "shot/shot_controls.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimer;
class QSystemTrayIcon;

namespace pruvo {

class Swatch;

class TForm1 : public QWidget, public ShotControls {
  Q_OBJECT

 public:
  // `printScreen` is null where the desktop's own binding runs the shot instead.
  TForm1(Display& display, PrintScreenSource* printScreen, std::string shotFolder,
         std::string title);
  ~TForm1() override;

  // ShotControls
  Source CaptureSource() const override;
  bool RemoveTaskBar() const override;
  ImageFileType FileType() const override;
  std::string JpegQuality() const override;
  std::string NamePrefix() const override;
  std::string NameMiddle() const override;
  std::string NameSuffix() const override;
  bool IncludeCursor() const override;
  MarkerKind Marker() const override;
  Rgb DotColour() const override;
  bool IncludeTime() const override;
  std::string TimeX() const override;
  std::string TimeY() const override;
  bool IncludeDate() const override;
  std::string DateX() const override;
  std::string DateY() const override;
  bool IncludeCustomText() const override;
  std::string CustomText() const override;
  std::string CustomX() const override;
  std::string CustomY() const override;
  void SetShotButtonEnabled(bool enabled) override;
  void RefreshLiveStatus() override;

  ShotCommand& Command() { return command_; }
  // A shot asked for from outside the window (the --shot command), run as a click on the
  // button. `answer` hears the outcome (empty when the file was written) before a failure is
  // reported.
  void ShotRequested(const std::function<void(const std::string&)>& answer);
  // Shows the window, as a click on the tray icon does when it is hidden.
  void ShowForm();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void FormCreate();
  void BuildControls();
  void SetTabOrder();
  void PlaceTopRight();
  void UpdatePermissionNote();

  void btn_screenshotClick();
  void edt_jpgqualityExit();
  void shp_colourMouseUp();
  void TimerIconTimer();
  void UpdateCursorPreview();
  void TimerStartScreenShotTimer();
  void WakeKeyPoll();
  void About1Click();
  void Author1Click();
  void TrayIconActivated(int reason);
  // Shows the hidden window when no tray has held its icon for a few seconds.
  void KeepReachable();
  // Disables the cursor controls the display cannot serve, with a tip that says why.
  void LimitCursorControls();

  Display& display_;
  PrintScreenSource* printScreen_;
  std::string title_;
  ShotCommand command_;

  QPushButton* btn_screenshot = nullptr;
  QLineEdit* edt_name1 = nullptr;
  QLineEdit* edt_namedatetimenumber = nullptr;
  QLineEdit* edt_name2 = nullptr;
  QGroupBox* rdo_filetype = nullptr;
  QRadioButton* fileTypes_[3] = {};
  QLineEdit* edt_jpgquality = nullptr;
  QGroupBox* rdo_window = nullptr;
  QRadioButton* sources_[3] = {};
  QCheckBox* cb_taskbar = nullptr;
  QCheckBox* cb_includecursor = nullptr;
  QGroupBox* rdo_cursor = nullptr;
  QRadioButton* markers_[2] = {};
  QLabel* img_cursoricon = nullptr;
  Swatch* shp_colour = nullptr;
  QCheckBox* cb_includedate = nullptr;
  QLineEdit* edt_datepositionx = nullptr;
  QLineEdit* edt_datepositiony = nullptr;
  QCheckBox* cb_includetime = nullptr;
  QLineEdit* edt_timepositionx = nullptr;
  QLineEdit* edt_timepositiony = nullptr;
  QCheckBox* cb_includecustomtext = nullptr;
  QLineEdit* edt_customtext = nullptr;
  QLineEdit* edt_customtextpositionx = nullptr;
  QLineEdit* edt_customtextpositiony = nullptr;
  QLabel* lbl_permissionnote = nullptr;

  QTimer* TimerIcon = nullptr;
  QTimer* TimerStartScreenShot = nullptr;
  int idleKeyPolls_ = 0;
  bool keyPollSleeps_ = false;
  QColorDialog* ColorDialog = nullptr;
  QColor dialogColour_ = Qt::black;
  QSystemTrayIcon* trayIcon_ = nullptr;
  bool placed_ = false;
  int secondsWithoutTray_ = 0;
  bool buttonHadFocus_ = false;
};

}  // namespace pruvo
