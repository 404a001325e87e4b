// SPDX-License-Identifier: MIT
// A still, busy screen for the Plasma tests: a window of noise in distinct colours, where a
// picture shifted by a pixel or read with the wrong stride shows at once. Full-screen, or framed
// at the size given as WIDTHxHEIGHT.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRasterWindow>

namespace {

class PatternWindow : public QRasterWindow {
 protected:
  void paintEvent(QPaintEvent*) override {
    QImage image(size(), QImage::Format_RGB32);
    uint32_t state = 2463534242u;
    for (int y = 0; y < image.height(); ++y) {
      auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
      for (int x = 0; x < image.width(); ++x) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        row[x] = 0xFF000000u | (uint32_t(x * 3) & 0xFF) << 16 | (uint32_t(y * 3) & 0xFF) << 8 |
                 (state & 0xFF);
      }
    }
    QPainter(this).drawImage(0, 0, image);
  }
};

}  // namespace

int main(int argc, char* argv[]) {
  QGuiApplication app(argc, argv);
  PatternWindow window;
  window.setTitle("pattern");
  const QStringList size = argc > 1 ? QString(argv[1]).split('x') : QStringList();
  if (size.size() == 2) {
    window.resize(size[0].toInt(), size[1].toInt());
    window.show();
  } else {
    window.showFullScreen();
  }
  return app.exec();
}
