// SPDX-License-Identifier: MIT
// The stamp font over Qt's text rendering, in the face that fontconfig names. No X11 here: the
// text is drawn into an image in memory, so it needs the GUI application but no display.
#include <fontconfig/fontconfig.h>

#include <QCoreApplication>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>
#include <cstring>
#include <optional>

#include "core/exceptions.h"
#include "platform/text/stamp_font.h"

namespace pruvo {

namespace {

struct PatternDeleter {
  void operator()(FcPattern* pattern) const {
    if (pattern) FcPatternDestroy(pattern);
  }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternDeleter>;

// The family of fontconfig's best match for `family`, after its substitution rules; empty when
// it answers nothing.
std::string FontconfigSubstitute(const char* family) {
  PatternPtr pattern(FcPatternCreate());
  if (!pattern) return {};
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  PatternPtr match(FcFontMatch(nullptr, pattern.get(), &result));
  FcChar8* name = nullptr;
  if (!match || FcPatternGetString(match.get(), FC_FAMILY, 0, &name) != FcResultMatch || !name)
    return {};
  return reinterpret_cast<const char*>(name);
}

const std::string& SystemStampFace() {
  static const std::string face = StampFaceName(FontconfigSubstitute("MS Shell Dlg 2"));
  return face;
}

bool HaveGuiApplication() {
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

class QtStampFont final : public StampFont {
 public:
  using StampFont::StampFont;

  ArgbImage TextBox(std::string_view text) const override {
    if (text.empty()) return {};
    if (!HaveGuiApplication()) throw Exception("Text is rendered only inside the GUI application");
    const QFont& font = Font();
    const QString string = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(string);
    const int height = metrics.ascent() + metrics.descent();
    if (width <= 0 || height <= 0) return {};

    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull()) throw EOutOfMemory();
    image.fill(Qt::white);
    {
      QPainter painter(&image);
      painter.setLayoutDirection(Qt::LeftToRight);
      painter.setFont(font);
      painter.setPen(Qt::black);
      painter.drawText(QPoint(0, metrics.ascent()), string);
    }
    // Format_RGB32 holds 0xFFRRGGBB words: opaque premultiplied ARGB as it stands.
    ArgbImage box{width, height,
                  std::vector<uint32_t>(static_cast<size_t>(width) * static_cast<size_t>(height))};
    for (int y = 0; y < height; ++y) {
      std::memcpy(box.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width),
                  image.constScanLine(y), static_cast<size_t>(width) * 4);
    }
    return box;
  }

 private:
  // Made at the first stamp: a font can only be resolved inside the GUI application.
  const QFont& Font() const {
    if (!font_) {
      QFont font(QString::fromStdString(Face()));
      font.setPixelSize(PixelSize());
      font.setWeight(QFont::Normal);
      font.setStyle(QFont::StyleNormal);
      font.setUnderline(false);
      font.setStrikeOut(false);
      // Plain black pixels, no grey edges: the stamp stays black and white at every depth, also
      // on a palette display.
      font.setStyleStrategy(QFont::NoAntialias);
      // Whole-pixel advances with no kerning: each character cell is as wide as its glyph's
      // hinted advance, and the box as wide as their sum.
      font.setKerning(false);
      font.setHintingPreference(QFont::PreferFullHinting);
      font_ = font;
    }
    return *font_;
  }

  mutable std::optional<QFont> font_;
};

}  // namespace

std::unique_ptr<StampFont> LoadStampFont(int pixelsPerInchY) {
  return std::make_unique<QtStampFont>(SystemStampFace(), StampFontPixelSize(pixelsPerInchY));
}

}  // namespace pruvo
