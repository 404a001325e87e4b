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
#include "app/input_rules.h"
#include "app/program_icon.h"
#include "platform/core/exceptions.h"
#include "platform/core/files.h"
#include "platform/core/utf8_text.h"
#include "shot/datetime_texts.h"

namespace pruvo {

namespace {

// The height of a line of the interface font, as the layout's labels have it.
constexpr int kTextHeight = 13;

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

QString Text(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString RadioItemName(const QString& group, int index) {
  return QString("%1_item%2").arg(group).arg(index);
}

// The factories of the controls, one a kind: each makes its control from its row, named and
// placed.
template <typename Control>
Control* Placed(Control* control, const FormControl& row) {
  control->setObjectName(Text(row.name));
  control->setGeometry(row.x, row.y, row.width, row.height);
  return control;
}

QWidget* Button(QWidget* parent, const FormControl& row) {
  return Placed(new QPushButton(Text(row.text), parent), row);
}

QWidget* Panel(QWidget* parent, const FormControl& row) {
  auto* panel = Placed(new QFrame(parent), row);
  panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
  panel->setLineWidth(1);
  return panel;
}

QWidget* Edit(QWidget* parent, const FormControl& row) {
  auto* edit = Placed(new QLineEdit(Text(row.text), parent), row);
  edit->setReadOnly(row.kind == ControlKind::ReadOnlyEdit);
  return edit;
}

// A label, a wrapped label, or the image: a picture in a label, drawn from its top left corner.
QWidget* Label(QWidget* parent, const FormControl& row) {
  auto* label = Placed(new QLabel(Text(row.text), parent), row);
  if (row.kind != ControlKind::Label) {
    label->setWordWrap(row.kind == ControlKind::WrappedLabel);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  }
  return label;
}

QWidget* Check(QWidget* parent, const FormControl& row) {
  return Placed(new QCheckBox(Text(row.text), parent), row);
}

// A radio group: its items share the height below the caption evenly, in one column, each as
// wide as the group less its frame.
QWidget* RadioGroup(QWidget* parent, const FormControl& row) {
  auto* group = Placed(new QGroupBox(Text(row.text), parent), row);
  const int count = static_cast<int>(row.items.size());
  const int room = row.height - kTextHeight - 5;
  const int step = room / count;
  const int top = kTextHeight + 1 + (room % count) / 2;
  for (int i = 0; i < count; ++i) {
    auto* item = new QRadioButton(Text(row.items[i]), group);
    item->setObjectName(RadioItemName(group->objectName(), i));
    item->setGeometry(8, top + i * step, row.width - 10, step);
    item->setChecked(i == 0);
  }
  return group;
}

// The control of that name and type, made from the table; one missing is a fault of the build.
template <typename Control>
void Find(const QWidget* root, const QString& name, Control*& control) {
  control = dynamic_cast<Control*>(root->findChild<QWidget*>(name));
  if (control == nullptr) qFatal("The window has no control %s", qPrintable(name));
}

template <size_t count>
void FindItems(const QWidget* root, const QString& group, QRadioButton* (&items)[count]) {
  for (size_t i = 0; i < count; ++i) Find(root, RadioItemName(group, int(i)), items[i]);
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

int CheckedIndex(QRadioButton* const* buttons, int count) {
  for (int i = 0; i < count; ++i) {
    if (buttons[i]->isChecked()) return i;
  }
  return -1;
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

TForm1::TForm1(Display& display, PrintScreenSource* printScreen, std::string shotFolder,
               std::string title)
    : QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint),
      display_(display),
      printScreen_(printScreen),
      title_(std::move(title)),
      command_(*this, display, std::move(shotFolder)) {
  setObjectName("Form1");
  setWindowTitle("Pruvo - ScreenShot");
  BuildControls();
  FormCreate();
}

TForm1::~TForm1() {
  // FormDestroy: the icon goes with the window.
  if (trayIcon_) trayIcon_->hide();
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
  client->setObjectName(Text(kClientArea));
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
    QWidget* parent = parents.at(row.parent);
    parents[row.name] = MakeControl(parent, row);
  }
  Find(client, "btn_screenshot", btn_screenshot);
  Find(client, "edt_name1", edt_name1);
  Find(client, "edt_namedatetimenumber", edt_namedatetimenumber);
  Find(client, "edt_name2", edt_name2);
  Find(client, "rdo_filetype", rdo_filetype);
  FindItems(client, "rdo_filetype", fileTypes_);
  Find(client, "edt_jpgquality", edt_jpgquality);
  Find(client, "rdo_window", rdo_window);
  FindItems(client, "rdo_window", sources_);
  Find(client, "cb_taskbar", cb_taskbar);
  Find(client, "cb_includecursor", cb_includecursor);
  Find(client, "rdo_cursor", rdo_cursor);
  FindItems(client, "rdo_cursor", markers_);
  Find(client, "img_cursoricon", img_cursoricon);
  Find(client, "shp_colour", shp_colour);
  Find(client, "cb_includedate", cb_includedate);
  Find(client, "edt_datepositionx", edt_datepositionx);
  Find(client, "edt_datepositiony", edt_datepositiony);
  Find(client, "cb_includetime", cb_includetime);
  Find(client, "edt_timepositionx", edt_timepositionx);
  Find(client, "edt_timepositiony", edt_timepositiony);
  Find(client, "cb_includecustomtext", cb_includecustomtext);
  Find(client, "edt_customtext", edt_customtext);
  Find(client, "edt_customtextpositionx", edt_customtextpositionx);
  Find(client, "edt_customtextpositiony", edt_customtextpositiony);

  connect(btn_screenshot, &QPushButton::clicked, this,
          [this] { RunGuarded(this, [this] { btn_screenshotClick(); }); });
  shp_colour->onMouseUp = [this] { RunGuarded(this, [this] { shp_colourMouseUp(); }); };
  for (QLineEdit* edit : {edt_jpgquality, edt_name1, edt_name2}) edit->installEventFilter(this);
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
    // The clamp runs when the focus moves to another control of this window, not when the
    // window loses activation.
    if (old == edt_jpgquality && now != nullptr && now->window() == this) {
      RunGuarded(this, [this] { edt_jpgqualityExit(); });
    }
  });

  ColorDialog = new QColorDialog(this);
  ColorDialog->setObjectName("ColorDialog");
  ColorDialog->setOption(QColorDialog::DontUseNativeDialog);
  // Modal dialogs block the window, not the tray icon.
  ColorDialog->setWindowModality(Qt::WindowModal);

  TimerIcon = new QTimer(this);
  TimerIcon->setObjectName("TimerIcon");
  TimerIcon->setInterval(100);
  connect(TimerIcon, &QTimer::timeout, this,
          [this] { RunGuarded(this, [this] { TimerIconTimer(); }); });
  TimerStartScreenShot = new QTimer(this);
  TimerStartScreenShot->setObjectName("TimerStartScreenShot");
  TimerStartScreenShot->setTimerType(Qt::PreciseTimer);
  TimerStartScreenShot->setInterval(1);
  connect(TimerStartScreenShot, &QTimer::timeout, this,
          [this] { RunGuarded(this, [this] { TimerStartScreenShotTimer(); }); });

  SetTabOrder();
  // The controls only: the dialogs keep the style's own look and spacing.
  for (QWidget* control : client->findChildren<QWidget*>()) {
    if (auto* button = qobject_cast<QAbstractButton*>(control)) FitCaption(button, button->text());
    if (auto* label = qobject_cast<QLabel*>(control)) FitCaption(label, label->text());
  }
  // The window has its final size before it is first placed.
  layout->activate();
}

void TForm1::SetTabOrder() {
  // A radio group's items take its place, in their order.
  std::vector<QWidget*> order;
  for (const std::string_view name : FormTabOrder()) {
    QWidget* control = findChild<QWidget*>(Text(name));
    if (auto* group = qobject_cast<QGroupBox*>(control)) {
      for (auto* item : group->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly))
        order.push_back(item);
    } else {
      order.push_back(control);
    }
  }
  for (size_t i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

void TForm1::FormCreate() {
  // The primary monitor's size and place: the stamps' defaults land on it in a desktop shot.
  const Rect screen = display_.PrimaryMonitor();
  PlaceTopRight();

  trayIcon_ = new QSystemTrayIcon(ProgramIcon(), this);
  trayIcon_->setObjectName("TrayIcon");
  trayIcon_->setToolTip(QString::fromStdString(std::string(Utf8Prefix(title_, 127))));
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
  setWindowIcon(ProgramIcon());

  // Only the last folder is made; when it exists or cannot be made, the shot reports it.
  QDir().mkdir(QString::fromStdString(command_.ShotFolder()));

  for (const auto& [name, text] : StampStartTexts(screen)) {
    findChild<QLineEdit*>(QString::fromUtf8(name.data(), qsizetype(name.size())))
        ->setText(QString::fromStdString(text));
  }

  LimitCursorControls();

  UpdatePermissionNote();
  TimerIconTimer();
  TimerIcon->start();
  if (printScreen_) {
    TimerStartScreenShot->start();
    // Between key events the key state cannot change: the poll sleeps until key events come
    // in, instead of waking the process a thousand times a second.
    if (const int descriptor = printScreen_->EventDescriptor(); descriptor >= 0) {
      keyPollSleeps_ = true;
      auto* keyEvents = new QSocketNotifier(descriptor, QSocketNotifier::Read, this);
      connect(keyEvents, &QSocketNotifier::activated, this, [this] { WakeKeyPoll(); });
    }
  }

  // The icon comes back by itself when a panel takes over the tray; until one does, the
  // window shows itself rather than stay hidden out of reach.
  auto* trayWatch = new QTimer(this);
  trayWatch->setObjectName("TrayWatch");
  trayWatch->setInterval(1000);
  connect(trayWatch, &QTimer::timeout, this,
          [this] { RunGuarded(this, [this] { KeepReachable(); }); });
  trayWatch->start();
}

void TForm1::LimitCursorControls() {
  // Wayland tells no client where the pointer is: there is no position to mark. Some
  // compositors draw the pointer's image into the picture themselves, on request or always.
  const CaptureAbilities can = display_.Abilities();
  if (can.pointerPosition) return;
  QWidget* const dot = rdo_cursor->findChild<QWidget*>("rdo_cursor_item1");
  std::vector<QWidget*> off = {cb_includecursor, rdo_cursor, shp_colour, img_cursoricon};
  QString why =
      "The desktop does not tell programs where the pointer is, so no cursor position can be "
      "marked";
  switch (can.pointerImage) {
    case PointerInPictures::Never:
      break;
    case PointerInPictures::InEveryPicture:
      why =
          "The desktop draws the pointer into every picture it gives and does not tell programs "
          "where it is: the cursor is in every shot, and no position can be marked";
      break;
    case PointerInPictures::OnRequest:
      // "Cursor" has the desktop draw the pointer's image; a dot needs the position.
      off = {dot, shp_colour, img_cursoricon};
      why =
          "The desktop draws the pointer's image into the shot but does not tell programs where "
          "it is, so no dot can be marked";
      break;
  }
  for (QWidget* control : off) {
    if (!control) continue;
    control->setEnabled(false);
    control->setToolTip(why);
  }
}

void TForm1::KeepReachable() {
  if (isVisible() || QSystemTrayIcon::isSystemTrayAvailable()) {
    secondsWithoutTray_ = 0;
    return;
  }
  // A panel that is restarting gets a moment to come back first.
  if (++secondsWithoutTray_ >= 3) ShowForm();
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
  if (watched == edt_jpgquality) return !JpegQualityKeyAccepted(typed);
  if (watched == edt_name1 || watched == edt_name2) return !NameKeyAccepted(typed);
  return false;
}

void TForm1::btn_screenshotClick() {
  // Key events that came in during the shot wait in the queue, not on the connection.
  WakeKeyPoll();
  // The shot may have had the desktop ask its question, or have found it answered.
  try {
    command_.Run();
  } catch (...) {
    UpdatePermissionNote();
    throw;
  }
  UpdatePermissionNote();
}

void TForm1::edt_jpgqualityExit() {
  const QString text = edt_jpgquality->text();
  const QString after = QString::fromStdString(JpegQualityAfterExit(Utf8(text)));
  if (after != text) edt_jpgquality->setText(after);
}

void TForm1::shp_colourMouseUp() {
  // The dialog opens on its own colour, which only a confirmed choice changes.
  ColorDialog->setCurrentColor(dialogColour_);
  if (ColorDialog->exec() == QDialog::Accepted) dialogColour_ = ColorDialog->selectedColor();
  shp_colour->SetBrush(dialogColour_);
}

void TForm1::TimerIconTimer() {
  const QString middle = QString::fromStdString(command_.LiveStatus());
  if (edt_namedatetimenumber->text() != middle) edt_namedatetimenumber->setText(middle);
  command_.NoteLiveStatusRefreshed();
  UpdateCursorPreview();
  // The cursor request may have read key events into the queue.
  if (printScreen_ && printScreen_->EventsQueued()) WakeKeyPoll();
}

void TForm1::UpdateCursorPreview() {
  const auto cursor = display_.Cursor();
  if (!cursor) return;  // the preview keeps its last image
  if (cursor->width == 0 || cursor->height == 0) {
    img_cursoricon->clear();
    return;
  }
  QImage image(cursor->width, cursor->height, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < cursor->height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
    for (int x = 0; x < cursor->width; ++x) row[x] = cursor->argb[size_t(y) * cursor->width + x];
  }
  img_cursoricon->setPixmap(QPixmap::fromImage(image));
}

void TForm1::TimerStartScreenShotTimer() {
  const uint16_t state = printScreen_->KeyState();
  // After a second without the key, the poll sleeps until the next key event.
  idleKeyPolls_ = state == 0 ? idleKeyPolls_ + 1 : 0;
  if (keyPollSleeps_ && idleKeyPolls_ >= 1000) TimerStartScreenShot->stop();
  if (state != 0x8001) return;
  if (btn_screenshot->isEnabled()) btn_screenshot->click();
}

void TForm1::WakeKeyPoll() {
  if (!printScreen_) return;
  idleKeyPolls_ = 0;
  if (!TimerStartScreenShot->isActive()) {
    TimerStartScreenShot->start();
    TimerStartScreenShotTimer();
  }
}

void TForm1::TrayIconActivated(int reason) {
  if (reason != QSystemTrayIcon::Trigger) return;
  if (isVisible()) {
    hide();
  } else {
    ShowForm();
  }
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

Source TForm1::CaptureSource() const {
  return static_cast<Source>(CheckedIndex(sources_, 3));
}
bool TForm1::RemoveTaskBar() const {
  return cb_taskbar->isChecked();
}
ImageFileType TForm1::FileType() const {
  return static_cast<ImageFileType>(CheckedIndex(fileTypes_, 3));
}
std::string TForm1::JpegQuality() const {
  return Utf8(edt_jpgquality->text());
}
std::string TForm1::NamePrefix() const {
  return Utf8(edt_name1->text());
}
std::string TForm1::NameMiddle() const {
  return Utf8(edt_namedatetimenumber->text());
}
std::string TForm1::NameSuffix() const {
  return Utf8(edt_name2->text());
}
bool TForm1::IncludeCursor() const {
  return cb_includecursor->isChecked();
}
MarkerKind TForm1::Marker() const {
  return static_cast<MarkerKind>(CheckedIndex(markers_, 2));
}
Rgb TForm1::DotColour() const {
  const QColor c = shp_colour->Brush();
  return {static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()),
          static_cast<uint8_t>(c.blue())};
}
bool TForm1::IncludeTime() const {
  return cb_includetime->isChecked();
}
std::string TForm1::TimeX() const {
  return Utf8(edt_timepositionx->text());
}
std::string TForm1::TimeY() const {
  return Utf8(edt_timepositiony->text());
}
bool TForm1::IncludeDate() const {
  return cb_includedate->isChecked();
}
std::string TForm1::DateX() const {
  return Utf8(edt_datepositionx->text());
}
std::string TForm1::DateY() const {
  return Utf8(edt_datepositiony->text());
}
bool TForm1::IncludeCustomText() const {
  return cb_includecustomtext->isChecked();
}
std::string TForm1::CustomText() const {
  return Utf8(edt_customtext->text());
}
std::string TForm1::CustomX() const {
  return Utf8(edt_customtextpositionx->text());
}
std::string TForm1::CustomY() const {
  return Utf8(edt_customtextpositiony->text());
}
void TForm1::SetShotButtonEnabled(bool enabled) {
  if (!enabled) buttonHadFocus_ = focusWidget() == btn_screenshot;
  btn_screenshot->setEnabled(enabled);
  // Disabling the button moved the focus on to the next control; the shot gives it back.
  if (enabled && buttonHadFocus_) {
    buttonHadFocus_ = false;
    btn_screenshot->setFocus();
  }
}
void TForm1::RefreshLiveStatus() {
  TimerIconTimer();
}

}  // namespace pruvo
