// SPDX-License-Identifier: MIT
#include "app/failure_report.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <cmath>

#include "core/exceptions.h"

namespace pruvo {

namespace {

std::string& Caption() {
  static std::string caption;
  return caption;
}

// The box's text: each line break starts a line, and a word wider than the line (a long path)
// is broken where the line ends rather than cut off.
class MessageText : public QWidget {
 public:
  MessageText(const QString& text, QWidget* parent)
      : QWidget(parent), lines_(text.split(QRegularExpression("\r\n|\r|\n"))) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }
  void SetWidthLimit(int limit) {
    widthLimit_ = limit;
    updateGeometry();
  }
  QSize sizeHint() const override {
    const int width = std::min(NaturalWidth(), widthLimit_);
    return {width, Layout(width, nullptr)};
  }
  QSize minimumSizeHint() const override { return sizeHint(); }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return Layout(width, nullptr); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    Layout(width(), &painter);
  }

 private:
  int NaturalWidth() const {
    const QFontMetrics metrics(font());
    int width = 1;
    for (const QString& line : lines_) width = std::max(width, metrics.horizontalAdvance(line) + 1);
    return width;
  }
  // Lays the text out at `width`, drawing it when given a painter; gives its height.
  int Layout(int width, QPainter* painter) const {
    const QFontMetrics metrics(font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    int y = 0;
    for (const QString& text : lines_) {
      if (text.isEmpty()) {
        y += metrics.lineSpacing();
        continue;
      }
      QTextLayout layout(text, font());
      layout.setTextOption(option);
      layout.beginLayout();
      for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += metrics.lineSpacing();
      }
      layout.endLayout();
      if (painter) layout.draw(painter, QPointF(0, 0));
    }
    return y;
  }

  QStringList lines_;
  int widthLimit_ = 500;
};

class MessageBox : public QDialog {
 public:
  MessageBox(QWidget* window, MessageKind kind, const QString& caption, const QString& text)
      : QDialog(window, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                            Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint),
        window_(window),
        text_(text) {
    setObjectName("MessageBox");
    setWindowTitle(caption);
    // Read by the widget dump, and by Ctrl+C.
    setProperty("text", text);
    // Modal to the window only: the tray icon still shows and hides it meanwhile.
    setWindowModality(Qt::WindowModal);

    auto* icon = new QLabel(this);
    icon->setObjectName("MessageIcon");
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()
                        ->standardIcon(kind == MessageKind::Error
                                           ? QStyle::SP_MessageBoxCritical
                                           : QStyle::SP_MessageBoxInformation,
                                       nullptr, this)
                        .pixmap(iconSize, iconSize));
    icon->setAlignment(Qt::AlignTop);
    textWidget_ = new MessageText(text, this);
    textWidget_->setObjectName("MessageText");
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("OK");
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* body = new QHBoxLayout;
    body->setSpacing(12);
    body->addWidget(icon, 0, Qt::AlignTop);
    body->addWidget(textWidget_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->setContentsMargins(14, 14, 14, 10);
    layout->setSpacing(14);
    layout->addLayout(body);
    layout->addLayout(buttons);
    ok->setFocus();

    FitText();
    if (window_) {
      window_->installEventFilter(this);
      // The window, shown or clicked while the box is open, hands the focus back to the box.
      connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focus) {
        if (window_ && focus && focus == window_->windowHandle()) ComeToFront();
      });
    }
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // A window shown later (raised on top as it comes) must not cover the box.
    if (watched == window_ && event->type() == QEvent::Show) ComeToFront();
    return QDialog::eventFilter(watched, event);
  }
  void showEvent(QShowEvent* event) override {
    Place();
    QDialog::showEvent(event);
  }
  void moveEvent(QMoveEvent* event) override {
    QDialog::moveEvent(event);
    // The frame is known once the window manager has framed the box.
    KeepOnScreen();
  }
  void changeEvent(QEvent* event) override {
    QDialog::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !(windowState() & Qt::WindowMinimized)) {
      return;
    }
    // A minimised box would keep the window blocked with nothing on the screen to close: it
    // comes back at once, over the window, on the window's screen. Window managers minimise a
    // box's window with it, so that comes back too.
    QPointer<MessageBox> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
          if (!self) return;
          if (self->window_ && self->window_->isVisible())
            self->window_->setWindowState(self->window_->windowState() & ~Qt::WindowMinimized);
          self->setWindowState(self->windowState() & ~Qt::WindowMinimized);
          self->show();
          self->Place();
          // The focus can be given only once the window manager has put the box back, which it
          // tells no one; the window's own return may take it meanwhile.
          for (const int delay : {100, 400}) {
            QTimer::singleShot(delay, self, [self] { self->ComeToFront(); });
          }
        },
        Qt::QueuedConnection);
  }
  void keyPressEvent(QKeyEvent* event) override {
    if (event->matches(QKeySequence::Copy)) {
      QApplication::clipboard()->setText(text_);
      return;
    }
    QDialog::keyPressEvent(event);
  }

 private:
  QRect Area() const {
    QScreen* screen = window_ && window_->isVisible() ? window_->screen() : nullptr;
    return (screen ? screen : QGuiApplication::primaryScreen())->availableGeometry();
  }
  // The frame around the box, or the window's as a guess until the box has its own.
  QMargins Frame() const {
    const QRect frame = frameGeometry(), inner = geometry();
    QMargins margins(inner.left() - frame.left(), inner.top() - frame.top(),
                     frame.right() - inner.right(), frame.bottom() - inner.bottom());
    if (margins.isNull() && window_ && window_->isVisible()) {
      const QRect f = window_->frameGeometry(), g = window_->geometry();
      margins = QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(),
                         f.bottom() - g.bottom());
    }
    return margins;
  }
  // Wide enough for a sentence, wrapped at about half the screen, wider only when the text
  // would otherwise not fit the screen's height.
  void FitText() {
    const QRect area = Area();
    const int room = std::max(200, area.width() - 120);
    int limit = std::min(room, std::max(300, area.width() / 2));
    textWidget_->SetWidthLimit(limit);
    while (limit < room && sizeHint().height() > area.height() - 60) {
      limit = std::min(room, limit + 100);
      textWidget_->SetWidthLimit(limit);
    }
    adjustSize();
  }
  // Centred on the window while it shows, else on the screen; the frame is placed.
  void Place() {
    const QRect area = Area();
    const QPoint centre =
        window_ && window_->isVisible() ? window_->frameGeometry().center() : area.center();
    const QSize outer = size().grownBy(Frame());
    move(centre.x() - outer.width() / 2, centre.y() - outer.height() / 2);
    KeepOnScreen();
  }
  void KeepOnScreen() {
    const QRect area = Area();
    // For a window, pos() and move() are the frame's top-left corner.
    const QRect outer(pos(), size().grownBy(Frame()));
    int x = std::min(outer.left(), area.right() + 1 - outer.width());
    int y = std::min(outer.top(), area.bottom() + 1 - outer.height());
    x = std::max(x, area.left());
    y = std::max(y, area.top());
    if (x != outer.left() || y != outer.top()) move(x, y);
  }
  void ComeToFront() {
    // Only the innermost open box takes the front; the window's own requests go first.
    QPointer<MessageBox> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
          if (!self || !self->isVisible() || QApplication::activeModalWidget() != self) return;
          self->raise();
          self->activateWindow();
        },
        Qt::QueuedConnection);
  }

  QPointer<QWidget> window_;
  QString text_;
  MessageText* textWidget_ = nullptr;
};

}  // namespace

void ShowMessageBox(QWidget* window, MessageKind kind, const QString& caption,
                    const QString& text) {
  // The box is the window manager's transient of the window, even of one never shown yet.
  if (window) window->winId();
  MessageBox box(window, kind, caption, text);
  box.exec();
}

void SetFailureReportCaption(const std::string& caption) {
  Caption() = caption;
}

void RunGuarded(QWidget* parent, const std::function<void()>& handler) {
  const std::optional<std::string> failure = FailureOf(handler);
  if (!failure) return;
  // The report's message loop must not run inside the failed event: Qt delivers no timer event
  // to a timer whose previous event is still being handled, so a report opened inside the key
  // poll would stop the poll (and Print Screen) until it closed.
  const QString caption = QString::fromStdString(Caption());
  const QString text = QString::fromStdString(*failure);
  QPointer<QWidget> window(parent);
  QMetaObject::invokeMethod(
      qApp, [window, caption, text] { ShowMessageBox(window, MessageKind::Error, caption, text); },
      Qt::QueuedConnection);
}

}  // namespace pruvo
