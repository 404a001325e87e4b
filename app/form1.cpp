// SPDX-License-Identifier: MIT
#include "app/form1.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSocketNotifier>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>
#include <map>
#include <string_view>
#include <vector>

#include "app/failure_report.h"
#include "app/form_layout.h"
#include "app/program_icon.h"
#include "core/exceptions.h"
#include "core/files.h"
#include "core/utf8_text.h"
#include "shot/datetime_texts.h"

namespace pruvo {

namespace {

// The layout was drawn for 13-pixel check marks 4 pixels from their caption and for group boxes
// whose caption sits in the frame's top line; the style's own wider marks and margins would cut
// the captions off.
const char* const kStyleSheet = R"(
QCheckBox, QRadioButton { spacing: 4px; }
QCheckBox::indicator, QRadioButton::indicator { width: 13px; height: 13px; }
QGroupBox {
  border: 1px solid palette(mid);
  border-radius: 2px;
  margin-top: 6px;
}
QGroupBox::title {
  subcontrol-origin: margin;
  subcontrol-position: top left;
  left: 6px;
  padding: 0px 2px;
}
)";

std::string Utf8(const QString& text) {
  return text.toStdString();
}

QString QText(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The factories of the controls, one a kind: each makes its control from its row, named and
// placed.
template <typename Control>
Control* Placed(Control* control, const FormControl& row) {
  control->setObjectName(QText(row.name));
  control->setGeometry(row.x, row.y, row.width, row.height);
  return control;
}

QWidget* Button(QWidget* parent, const FormControl& row) {
  return Placed(new QPushButton(QText(row.text), parent), row);
}

QWidget* Panel(QWidget* parent, const FormControl& row) {
  auto* panel = Placed(new QFrame(parent), row);
  panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
  panel->setLineWidth(1);
  return panel;
}

QWidget* Edit(QWidget* parent, const FormControl& row) {
  auto* edit = Placed(new QLineEdit(QText(row.text), parent), row);
  edit->setReadOnly(row.kind == ControlKind::ReadOnlyEdit);
  return edit;
}

// A label, a wrapped label, or the image: a picture in a label, drawn from its top left corner.
QWidget* Label(QWidget* parent, const FormControl& row) {
  auto* label = Placed(new QLabel(QText(row.text), parent), row);
  if (row.kind != ControlKind::Label) {
    label->setWordWrap(row.kind == ControlKind::WrappedLabel);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  }
  return label;
}

QWidget* Check(QWidget* parent, const FormControl& row) {
  return Placed(new QCheckBox(QText(row.text), parent), row);
}

// A radio group with its items at their places.
QWidget* RadioGroup(QWidget* parent, const FormControl& row) {
  auto* group = Placed(new QGroupBox(QText(row.text), parent), row);
  for (int i = 0; i < static_cast<int>(row.items.size()); ++i) {
    auto* item = new QRadioButton(QText(row.items[i]), group);
    item->setObjectName(QText(RadioItemName(row.name, i)));
    const Place place = RadioItemPlace(row, i);
    item->setGeometry(place.x, place.y, place.width, place.height);
    item->setChecked(i == 0);
  }
  return group;
}

// The width a control's caption needs beyond what it has (0 when it fits).
int CaptionExcess(QWidget* control) {
  if (auto* label = qobject_cast<QLabel*>(control); label && label->wordWrap()) return 0;
  return std::max(0, control->sizeHint().width() - control->width());
}

// A caption a pixel or two too wide for its control is set a little closer rather than cut;
// one that needs more than half a pixel less between its letters is left as it is.
void FitCaption(QWidget* control, const QString& caption) {
  const int excess = CaptionExcess(control);
  if (excess == 0 || caption.size() < 2) return;
  const double step = static_cast<double>(excess) / static_cast<double>(caption.size() - 1);
  if (step > 0.5) return;
  QFont font = control->font();
  for (double spacing = step; spacing <= 0.5 && CaptionExcess(control) > 0; spacing += 0.1) {
    font.setLetterSpacing(QFont::AbsoluteSpacing, -spacing);
    control->setFont(font);
  }
}

}  // namespace

// The dot colour swatch: a rectangle filled with its brush and outlined with a black pen.
class Swatch : public QWidget {
 public:
  explicit Swatch(QWidget* parent) : QWidget(parent) { SetBrush(Qt::yellow); }
  QColor Brush() const { return brush_; }
  void SetBrush(const QColor& colour) {
    brush_ = colour;
    // Shown as the swatch's text by the widget dump.
    setProperty("text", colour.name());
    update();
  }
  std::function<void()> onMouseUp;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(brush_);
    painter.drawRect(0, 0, width() - 1, height() - 1);
  }
  void mouseReleaseEvent(QMouseEvent*) override {
    if (onMouseUp) onMouseUp();
  }

 private:
  QColor brush_;
};

TForm1::TForm1(CapturePath& display, PrintScreenSource* printScreen, DesktopTray* desktopTray,
               std::string shotFolder, std::string title)
    : QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint),
      FormLogic(display, printScreen, std::move(shotFolder)),
      title_(std::move(title)),
      desktopTray_(desktopTray) {
  setObjectName("Form1");
  setWindowTitle("Pruvo - ScreenShot");
  BuildControls();
  FormCreate();
}

TForm1::~TForm1() {
  // FormDestroy: the icon goes with the window.
  if (trayIcon_) trayIcon_->hide();
  if (desktopTray_) desktopTray_->Hide();
}

namespace {

QWidget* MakeControl(QWidget* parent, const FormControl& row) {
  switch (row.kind) {
    case ControlKind::Button:
      return Button(parent, row);
    case ControlKind::Panel:
      return Panel(parent, row);
    case ControlKind::Label:
    case ControlKind::WrappedLabel:
    case ControlKind::Image:
      return Label(parent, row);
    case ControlKind::Edit:
    case ControlKind::ReadOnlyEdit:
      return Edit(parent, row);
    case ControlKind::CheckBox:
      return Check(parent, row);
    case ControlKind::RadioGroup:
      return RadioGroup(parent, row);
    case ControlKind::Swatch:
      return Placed(new Swatch(parent), row);
  }
  qFatal("A control of unknown kind");
}

}  // namespace

void TForm1::BuildControls() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  auto* menu = new QMenuBar(this);
  menu->setObjectName("MainMenu1");
  QMenu* help = menu->addMenu("Help");
  help->setObjectName("V1");
  QAction* about = help->addAction("About");
  about->setObjectName("About1");
  QAction* author = help->addAction("Author");
  author->setObjectName("Author1");
  connect(about, &QAction::triggered, this,
          [this] { RunGuarded(this, [this] { About1Click(); }); });
  connect(author, &QAction::triggered, this,
          [this] { RunGuarded(this, [this] { Author1Click(); }); });
  layout->setMenuBar(menu);

  auto* client = new QWidget(this);
  client->setObjectName(QText(kClientArea));
  client->setFixedSize(kClientWidth, kClientHeight);
  client->setStyleSheet(kStyleSheet);
  // Above the controls, where even a window taller than the screen shows it, while the desktop
  // has something to say about shots (GNOME's question whether programs may take screenshots);
  // the window grows by it.
  lbl_permissionnote = new QLabel(this);
  lbl_permissionnote->setObjectName("lbl_permissionnote");
  lbl_permissionnote->setWordWrap(true);
  lbl_permissionnote->setFixedWidth(kClientWidth);
  lbl_permissionnote->setContentsMargins(6, 4, 6, 6);
  lbl_permissionnote->setTextInteractionFlags(Qt::TextSelectableByMouse);
  lbl_permissionnote->hide();
  layout->addWidget(lbl_permissionnote);
  layout->addWidget(client);

  std::map<std::string_view, QWidget*> parents = {{kClientArea, client}};
  for (const FormControl& row : FormControls()) {
    parents[row.name] = MakeControl(parents.at(row.parent), row);
  }
  for (QWidget* control : client->findChildren<QWidget*>()) {
    if (!control->objectName().isEmpty()) controls_.emplace(Utf8(control->objectName()), control);
  }
  btn_screenshot = qobject_cast<QPushButton*>(Control(kShotButton));
  img_cursoricon = qobject_cast<QLabel*>(Control(kCursorPreview));
  shp_colour = static_cast<Swatch*>(Control(ControlOf(ShotSetting::DotColour)));

  connect(btn_screenshot, &QPushButton::clicked, this,
          [this] { RunGuarded(this, [this] { btn_screenshotClick(); }); });
  shp_colour->onMouseUp = [this] { RunGuarded(this, [this] { shp_colourMouseUp(); }); };
  for (const std::string_view field : FilteredFields()) Control(field)->installEventFilter(this);
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
    if (old == nullptr || old->window() != this) return;
    const bool toThisWindow = now != nullptr && now->window() == this;
    RunGuarded(this, [&] { FocusLeft(Utf8(old->objectName()), toThisWindow); });
  });

  ColorDialog = new QColorDialog(this);
  ColorDialog->setObjectName("ColorDialog");
  ColorDialog->setOption(QColorDialog::DontUseNativeDialog);
  // Modal dialogs block the window, not the tray icon.
  ColorDialog->setWindowModality(Qt::WindowModal);

  TimerIcon = MakeTimer("TimerIcon", kLiveStatusPeriod, &TForm1::LiveStatusTick);
  TimerStartScreenShot =
      MakeTimer("TimerStartScreenShot", kKeyPollPeriod, &TForm1::PollPrintScreen);
  TimerStartScreenShot->setTimerType(Qt::PreciseTimer);
  // The icon comes back by itself when a panel takes over the tray; until one does, the
  // window shows itself rather than stay hidden out of reach.
  TrayWatch = MakeTimer("TrayWatch", kTrayWatchPeriod, &TForm1::KeepReachable);

  SetTabOrder();
  // The controls only: the dialogs keep the style's own look and spacing.
  for (QWidget* control : client->findChildren<QWidget*>()) {
    if (auto* button = qobject_cast<QAbstractButton*>(control)) FitCaption(button, button->text());
    if (auto* label = qobject_cast<QLabel*>(control)) FitCaption(label, label->text());
  }
  // The window has its final size before it is first placed.
  layout->activate();
}

QTimer* TForm1::MakeTimer(const char* name, int interval, void (FormLogic::*tick)()) {
  auto* timer = new QTimer(this);
  timer->setObjectName(name);
  timer->setInterval(interval);
  connect(timer, &QTimer::timeout, this,
          [this, tick] { RunGuarded(this, [&] { (this->*tick)(); }); });
  return timer;
}

void TForm1::SetTabOrder() {
  const std::vector<std::string> stops = FormTabStops();
  for (size_t i = 1; i < stops.size(); ++i) {
    QWidget::setTabOrder(Control(stops[i - 1]), Control(stops[i]));
  }
}

void TForm1::FormCreate() {
  PlaceTopRight();

  const std::string tip(Utf8Prefix(title_, 127));
  if (desktopTray_) {
    // The desktop's own icon, and no toolkit icon beside it: a second tray (GNOME's AppIndicator
    // extension) would show that one too.
    desktopTray_->Show(tip, [this] { RunGuarded(this, [this] { ToggleForm(); }); });
  } else {
    trayIcon_ = new QSystemTrayIcon(ProgramIcon(), this);
    trayIcon_->setObjectName("TrayIcon");
    trayIcon_->setToolTip(QString::fromStdString(tip));
    connect(trayIcon_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
              RunGuarded(this, [this, reason] { TrayIconActivated(reason); });
            });
    // The toolkit looks for a tray when the icon is made; only on X11 does it watch for one that
    // comes later. Elsewhere an icon shown with no tray to hold it never appears, and showing it
    // only brings the toolkit's warning about a signal its platform lacks.
    if (display_.TrayFoundLater() || QSystemTrayIcon::isSystemTrayAvailable()) {
      trayIcon_->show();
    }
  }
  setWindowIcon(ProgramIcon());

  // Only the last folder is made; when it exists or cannot be made, the shot reports it.
  QDir().mkdir(QString::fromStdString(Command().ShotFolder()));

  UpdatePermissionNote();
  StartForm();
  TimerIcon->start();
  // Between key events no press can come: the poll sleeps until key events come in, instead of
  // waking the process a thousand times a second.
  if (const int descriptor = printScreen_ ? printScreen_->EventDescriptor() : -1; descriptor >= 0) {
    auto* keyEvents = new QSocketNotifier(descriptor, QSocketNotifier::Read, this);
    connect(keyEvents, &QSocketNotifier::activated, this, [this] { WakeKeyPoll(); });
  }
  TrayWatch->start();
}

void TForm1::ShowForm() {
  // A window hidden while minimised would come back as an icon no task bar may show.
  setWindowState(windowState() & ~Qt::WindowMinimized);
  show();
  raise();
  activateWindow();
}

void TForm1::PlaceTopRight() {
  // The frame's right edge on the primary monitor's right edge, its top at the monitor's top.
  // The monitor is in device pixels; the toolkit places windows in its own pixels, which a
  // scaled desktop makes larger, counted from the monitor's corner.
  const Rect monitor = display_.PrimaryMonitor();
  const QPoint corner(monitor.left, monitor.top);
  const QScreen* screen = QGuiApplication::screenAt(corner);
  const qreal ratio = screen ? screen->devicePixelRatio() : qApp->devicePixelRatio();
  const int monitorWidth = qRound(monitor.Width() / ratio);
  const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
  const int outerWidth = width() + frame.left() + frame.right();
  const QPoint client = corner + QPoint(monitorWidth - outerWidth + frame.left(), frame.top());
  if (windowHandle()) {
    windowHandle()->setPosition(client);
  } else {
    move(client);
  }
}

void TForm1::UpdatePermissionNote() {
  const QString note = QString::fromStdString(display_.PermissionNote());
  if (note != lbl_permissionnote->text()) lbl_permissionnote->setText(note);
  lbl_permissionnote->setHidden(note.isEmpty());
}

void TForm1::showEvent(QShowEvent* event) {
  // The user may have answered the desktop's question meanwhile.
  UpdatePermissionNote();
  QWidget::showEvent(event);
  if (!placed_) {
    // The frame's width is known only once the window manager has framed the window.
    placed_ = true;
    for (const int delay : {50, 250}) QTimer::singleShot(delay, this, [this] { PlaceTopRight(); });
  }
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
  const auto* key = static_cast<QKeyEvent*>(event);
  // Only typed characters are filtered. Editing keys carry no text, except Delete (and
  // Ctrl+Delete), which Qt gives the text "\x7f"; it deletes, it types nothing.
  if (key->text().isEmpty() || key->key() == Qt::Key_Delete) return false;
  const char32_t typed = key->text().at(0).unicode();
  // Swallowed: the key press goes no further.
  return !TypedKeyAccepted(Utf8(watched->objectName()), typed);
}

void TForm1::btn_screenshotClick() {
  // The shot may have had the desktop ask its question, or have found it answered.
  try {
    ShotButtonClicked();
  } catch (...) {
    UpdatePermissionNote();
    throw;
  }
  UpdatePermissionNote();
}

void TForm1::shp_colourMouseUp() {
  // The dialog opens on its own colour, which only a confirmed choice changes.
  ColorDialog->setCurrentColor(dialogColour_);
  if (ColorDialog->exec() == QDialog::Accepted) dialogColour_ = ColorDialog->selectedColor();
  shp_colour->SetBrush(dialogColour_);
}

void TForm1::TrayIconActivated(int reason) {
  if (reason == QSystemTrayIcon::Trigger) ToggleForm();
}

void TForm1::HideForm() {
  hide();
}

void TForm1::ShotRequested(const std::function<void(const std::string&)>& answer) {
  if (!btn_screenshot->isEnabled()) {
    answer("A shot is being taken already");
    return;
  }
  RunGuarded(this, [&] {
    try {
      btn_screenshotClick();
    } catch (const std::bad_alloc&) {
      answer(EOutOfMemory().what());
      throw;
    } catch (const std::exception& e) {
      answer(e.what());
      throw;
    }
    answer({});
  });
}

void TForm1::About1Click() {
  QDesktopServices::openUrl(QUrl(kHomePage));
}

void TForm1::Author1Click() {
  ShowMessageBox(this, MessageKind::Information, "Information", kCreditsText);
}

QWidget* TForm1::Control(std::string_view name) const {
  const auto found = controls_.find(name);
  if (found == controls_.end()) {
    qFatal("The window has no control %.*s", static_cast<int>(name.size()), name.data());
  }
  return found->second;
}

std::string TForm1::Text(std::string_view control) const {
  QWidget* widget = Control(control);
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) return Utf8(edit->text());
  if (auto* label = qobject_cast<QLabel*>(widget)) return Utf8(label->text());
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) return Utf8(button->text());
  return {};
}

void TForm1::SetText(std::string_view control, const std::string& text) {
  QWidget* widget = Control(control);
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) edit->setText(QString::fromStdString(text));
  if (auto* label = qobject_cast<QLabel*>(widget)) label->setText(QString::fromStdString(text));
}

bool TForm1::Checked(std::string_view control) const {
  const auto* button = qobject_cast<QAbstractButton*>(Control(control));
  return button && button->isChecked();
}

Rgb TForm1::Colour(std::string_view) const {
  const QColor c = shp_colour->Brush();
  return {static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()),
          static_cast<uint8_t>(c.blue())};
}

bool TForm1::Enabled(std::string_view control) const {
  return Control(control)->isEnabled();
}

void TForm1::SetEnabled(std::string_view control, bool enabled) {
  Control(control)->setEnabled(enabled);
}

void TForm1::SetTip(std::string_view control, const std::string& tip) {
  Control(control)->setToolTip(QString::fromStdString(tip));
}

bool TForm1::Focused(std::string_view control) const {
  return focusWidget() == Control(control);
}

void TForm1::Focus(std::string_view control) {
  Control(control)->setFocus();
}

void TForm1::Click(std::string_view button) {
  if (auto* clicked = qobject_cast<QAbstractButton*>(Control(button))) clicked->click();
}

void TForm1::ShowCursorPreview() {
  const CursorImage& cursor = *CursorPreview();
  if (cursor.width == 0 || cursor.height == 0) {
    img_cursoricon->clear();
    return;
  }
  QImage image(cursor.width, cursor.height, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < cursor.height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
    for (int x = 0; x < cursor.width; ++x) row[x] = cursor.argb[size_t(y) * cursor.width + x];
  }
  img_cursoricon->setPixmap(QPixmap::fromImage(image));
}

bool TForm1::FormVisible() const {
  return isVisible();
}

bool TForm1::TrayHoldsIcon() {
  if (desktopTray_) return desktopTray_->HoldsIcon();
  return QSystemTrayIcon::isSystemTrayAvailable();
}

bool TForm1::KeyPollRunning() const {
  return TimerStartScreenShot->isActive();
}

void TForm1::RunKeyPoll(bool run) {
  if (run) {
    TimerStartScreenShot->start();
  } else {
    TimerStartScreenShot->stop();
  }
}

}  // namespace pruvo
