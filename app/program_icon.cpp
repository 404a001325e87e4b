#include "app/program_icon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>

namespace pruvo {

QIcon ProgramIcon() {
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // Dark outlines around light shapes, so the icon reads on dark and light panels alike.
  const QColor outline(28, 28, 28);
  const QPen thin(outline, 1.0);

  // The screen: a light bezel around a blue picture, on a stand.
  p.setPen(thin);
  p.setBrush(QColor(200, 200, 200));
  p.drawRect(QRectF(12.5, 22.5, 7, 4));
  p.drawRoundedRect(QRectF(7.5, 26.5, 17, 3), 1, 1);
  p.drawRoundedRect(QRectF(1.5, 2.5, 29, 21), 2, 2);
  QLinearGradient sky(0, 4, 0, 22);
  sky.setColorAt(0, QColor(96, 160, 230));
  sky.setColorAt(1, QColor(34, 84, 160));
  p.setBrush(sky);
  p.setPen(QPen(QColor(60, 60, 60), 1.0));
  p.drawRect(QRectF(3.5, 4.5, 25, 17));

  // A camera in front of it: white body, dark lens with a bright glint, a red shutter button.
  p.setPen(thin);
  p.setBrush(QColor(250, 250, 250));
  p.drawRoundedRect(QRectF(11.5, 7.5, 6, 3), 1, 1);
  p.drawRoundedRect(QRectF(7.5, 9.5, 17, 11), 2, 2);
  p.setBrush(QColor(220, 50, 40));
  p.drawRect(QRectF(20.5, 7.5, 3, 2));
  p.setBrush(QColor(45, 45, 50));
  p.drawEllipse(QPointF(16, 15), 4.2, 4.2);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(240, 170, 30));
  p.drawEllipse(QPointF(16, 15), 2.3, 2.3);
  p.setBrush(QColor(255, 255, 255, 220));
  p.drawEllipse(QPointF(15, 14), 0.9, 0.9);
  p.end();
  return QIcon(pixmap);
}

}  // namespace pruvo
