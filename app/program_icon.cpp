#include "app/program_icon.h"

#include <QPainter>
#include <QPixmap>

namespace pruvo {

QIcon ProgramIcon() {
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // A screen with a blue picture.
  p.setPen(QPen(QColor(40, 40, 40), 2));
  p.setBrush(QColor(52, 101, 164));
  p.drawRoundedRect(QRectF(2, 3, 28, 20), 2, 2);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(40, 40, 40));
  p.drawRect(QRectF(13, 23, 6, 4));
  p.drawRect(QRectF(9, 27, 14, 2));
  // A camera in front of it.
  p.setBrush(QColor(245, 245, 245));
  p.setPen(QPen(QColor(30, 30, 30), 1.5));
  p.drawRoundedRect(QRectF(8, 9, 16, 11), 2, 2);
  p.drawRect(QRectF(12, 7, 5, 2));
  p.setBrush(QColor(240, 170, 30));
  p.drawEllipse(QPointF(16, 14.5), 3.5, 3.5);
  p.end();
  return QIcon(pixmap);
}

}  // namespace pruvo
