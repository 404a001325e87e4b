// SPDX-License-Identifier: MIT
// The stamp font over GDI: the face the system puts in place of "MS Shell Dlg 2", drawn without
// smoothing into a DIB section in memory, so it needs no window and no screen.
#include <windows.h>

#include <cstring>

#include "core/exceptions.h"
#include "core/wide_text.h"
#include "platform/text/stamp_font.h"

namespace pruvo {

namespace {

// The substitute the system names for the face; empty when it names none.
std::string SystemSubstitute(const wchar_t* face) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE,
                    L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\FontSubstitutes", 0,
                    KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
    return {};
  }
  wchar_t value[256] = {};
  DWORD type = 0, bytes = sizeof value - sizeof(wchar_t);
  const LONG status =
      RegQueryValueExW(key, face, nullptr, &type, reinterpret_cast<BYTE*>(value), &bytes);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS || type != REG_SZ) return {};
  return Utf8FromWide(value);
}

const std::string& SystemStampFace() {
  static const std::string face = StampFaceName(SystemSubstitute(L"MS Shell Dlg 2"));
  return face;
}

// A memory context with the font selected, given back when it goes.
class FontDc {
 public:
  FontDc(const std::string& face, int pixelSize) {
    dc_ = CreateCompatibleDC(nullptr);
    font_ = CreateFontW(-pixelSize, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                        OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY,
                        DEFAULT_PITCH | FF_DONTCARE, WideFromUtf8(face).c_str());
    if (!dc_ || !font_) {
      Free();
      throw EOutOfResources("Out of system resources");
    }
    oldFont_ = SelectObject(dc_, font_);
  }
  ~FontDc() { Free(); }
  FontDc(const FontDc&) = delete;
  FontDc& operator=(const FontDc&) = delete;
  HDC Get() const { return dc_; }

 private:
  void Free() {
    if (dc_ && oldFont_) SelectObject(dc_, oldFont_);
    if (font_) DeleteObject(font_);
    if (dc_) DeleteDC(dc_);
  }
  HDC dc_ = nullptr;
  HFONT font_ = nullptr;
  HGDIOBJ oldFont_ = nullptr;
};

class GdiStampFont final : public StampFont {
 public:
  using StampFont::StampFont;

  ArgbImage TextBox(std::string_view text) const override {
    if (text.empty()) return {};
    const std::wstring wide = WideFromUtf8(text);
    FontDc dc(Face(), PixelSize());
    TEXTMETRICW metrics{};
    SIZE extent{};
    if (!GetTextMetricsW(dc.Get(), &metrics) ||
        !GetTextExtentPoint32W(dc.Get(), wide.c_str(), static_cast<int>(wide.size()), &extent)) {
      throw EOutOfResources("Out of system resources");
    }
    const int width = extent.cx;
    const int height = metrics.tmAscent + metrics.tmDescent;
    if (width <= 0 || height <= 0) return {};

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const HBITMAP bitmap = CreateDIBSection(dc.Get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap) throw EOutOfMemory();
    const HGDIOBJ old = SelectObject(dc.Get(), bitmap);
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::memset(bits, 0xFF, count * 4);
    SetBkMode(dc.Get(), TRANSPARENT);
    SetTextColor(dc.Get(), RGB(0, 0, 0));
    SetTextAlign(dc.Get(), TA_LEFT | TA_TOP | TA_NOUPDATECP);
    TextOutW(dc.Get(), 0, 0, wide.c_str(), static_cast<int>(wide.size()));
    GdiFlush();
    // GDI leaves the unused byte as it found it or clears it: every pixel is made opaque.
    ArgbImage box{width, height, std::vector<uint32_t>(count)};
    const auto* source = static_cast<const uint32_t*>(bits);
    for (size_t i = 0; i < count; ++i) box.pixels[i] = 0xFF000000u | (source[i] & 0xFFFFFFu);
    SelectObject(dc.Get(), old);
    DeleteObject(bitmap);
    return box;
  }
};

}  // namespace

std::unique_ptr<StampFont> LoadStampFont(int pixelsPerInchY) {
  return std::make_unique<GdiStampFont>(SystemStampFace(), StampFontPixelSize(pixelsPerInchY));
}

}  // namespace pruvo
