// SPDX-License-Identifier: MIT
// The display over GDI. The screen is read with BitBlt into a DIB section at the picture's own
// depth: the copy is the screen's pixels as they stand, with no conversion on the way.
#include <windows.h>
// After windows.h, which it needs.
#include <dwmapi.h>

#include <algorithm>
#include <cstring>

#include "core/exceptions.h"
#include "platform/win32/gdi_path.h"

namespace pruvo {

namespace {

Rect FromRECT(const RECT& r) {
  return {static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.right),
          static_cast<int>(r.bottom)};
}

HWND ToHwnd(WindowId window) {
  return reinterpret_cast<HWND>(static_cast<uintptr_t>(window));
}

// The screen's device context, given back when it goes.
class ScreenDc {
 public:
  ScreenDc() : dc_(GetDC(nullptr)) {
    if (!dc_) throw Exception("Cannot read the screen");
  }
  ~ScreenDc() { ReleaseDC(nullptr, dc_); }
  ScreenDc(const ScreenDc&) = delete;
  ScreenDc& operator=(const ScreenDc&) = delete;
  HDC Get() const { return dc_; }

 private:
  HDC dc_;
};

// A top-down DIB section selected into a memory context compatible with the screen.
class DibSection {
 public:
  // `header` gives the format; its width and height are set here. `colours` is the colour table
  // of an indexed format.
  DibSection(HDC screen, int width, int height, int bits, const PixelFormat& format,
             const std::vector<RgbQuad>& colours) {
    struct {
      BITMAPINFOHEADER header;
      RGBQUAD table[256];
    } info = {};
    info.header.biSize = sizeof info.header;
    info.header.biWidth = width;
    info.header.biHeight = -height;
    info.header.biPlanes = 1;
    info.header.biBitCount = static_cast<WORD>(bits);
    info.header.biCompression = BI_RGB;
    if (bits == 16) {
      // The masks follow the header where the colour table would be.
      info.header.biCompression = BI_BITFIELDS;
      const DWORD masks[3] = {format.redMask, format.greenMask, format.blueMask};
      std::memcpy(info.table, masks, sizeof masks);
    } else if (bits <= 8) {
      const size_t n = std::min<size_t>(colours.size(), 256);
      info.header.biClrUsed = static_cast<DWORD>(n);
      std::memcpy(info.table, colours.data(), n * sizeof(RGBQUAD));
    }
    dc_ = CreateCompatibleDC(screen);
    if (dc_) {
      bitmap_ = CreateDIBSection(dc_, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits_,
                                 nullptr, 0);
    }
    if (!dc_ || !bitmap_) {
      Free();
      throw EOutOfResources("Out of system resources");
    }
    old_ = SelectObject(dc_, bitmap_);
  }
  ~DibSection() { Free(); }
  DibSection(const DibSection&) = delete;
  DibSection& operator=(const DibSection&) = delete;

  HDC Dc() const { return dc_; }
  uint8_t* Bits() const { return static_cast<uint8_t*>(bits_); }

 private:
  void Free() {
    if (dc_ && old_) SelectObject(dc_, old_);
    if (bitmap_) DeleteObject(bitmap_);
    if (dc_) DeleteDC(dc_);
  }
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  void* bits_ = nullptr;
};

class GdiPath final : public WindowSystemPath {
 public:
  GdiPath() {
    // Windows Vista and later report the frame as drawn only through the desktop window
    // manager; earlier systems have no dwmapi.dll and GetWindowRect is the frame.
    dwmapi_ = LoadLibraryW(L"dwmapi.dll");
    if (dwmapi_) {
      frameBounds_ = reinterpret_cast<FrameBoundsFunction>(
          reinterpret_cast<void*>(GetProcAddress(dwmapi_, "DwmGetWindowAttribute")));
    }
    // Each monitor has a resolution of its own from Windows 8.1 on; before, the system's one
    // holds for all.
    shcore_ = LoadLibraryW(L"shcore.dll");
    if (shcore_) {
      monitorDpi_ = reinterpret_cast<MonitorDpiFunction>(
          reinterpret_cast<void*>(GetProcAddress(shcore_, "GetDpiForMonitor")));
    }
  }
  ~GdiPath() override {
    if (dwmapi_) FreeLibrary(dwmapi_);
    if (shcore_) FreeLibrary(shcore_);
  }

  Size ScreenSize() override {
    return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  }

  // The primary monitor holds the screen's origin.
  Rect PrimaryMonitor() override {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoW(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY), &info)) {
      return CapturePath::PrimaryMonitor();
    }
    return FromRECT(info.rcMonitor);
  }

  // The primary monitor's, where the stamps' default places are: the program is aware of each
  // monitor's resolution, so the system scales nothing it draws.
  int PixelsPerInchY() override {
    UINT x = 0, y = 0;
    // MDT_EFFECTIVE_DPI: the resolution the user's scaling gives the monitor.
    if (monitorDpi_ &&
        monitorDpi_(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY), 0, &x, &y) == S_OK &&
        y > 0) {
      return static_cast<int>(y);
    }
    ScreenDc screen;
    const int ppi = GetDeviceCaps(screen.Get(), LOGPIXELSY);
    return ppi > 0 ? ppi : CapturePath::PixelsPerInchY();
  }

  Rect DesktopRect() override {
    const int left = GetSystemMetrics(SM_XVIRTUALSCREEN);
    const int top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    return {left, top, left + GetSystemMetrics(SM_CXVIRTUALSCREEN),
            top + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
  }

  int BitsPerPixel() override {
    ScreenDc screen;
    return GetDeviceCaps(screen.Get(), BITSPIXEL) * GetDeviceCaps(screen.Get(), PLANES);
  }

  TBitmap NewBitmap() override {
    const int bits = BitsPerPixel();
    if (bits >= 32) return TBitmap(PixelFormat::Rgb32());
    if (bits == 24) return TBitmap(PixelFormat::Bgr24());
    // A 5-6-5 DIB section is read exactly, where GetDIBits may give 5-5-5 in its place.
    if (bits == 16) return TBitmap(PixelFormat::Rgb565());
    if (bits == 15) return TBitmap(PixelFormat::Rgb555());
    // A palette display: its system palette.
    ScreenDc screen;
    PALETTEENTRY entries[256] = {};
    const UINT n = GetSystemPaletteEntries(screen.Get(), 0, 256, entries);
    std::vector<RgbQuad> palette(std::max<UINT>(n, 1));
    for (UINT i = 0; i < n; ++i) {
      palette[i] = {entries[i].peBlue, entries[i].peGreen, entries[i].peRed, 0};
    }
    return TBitmap(PixelFormat::Indexed(8), std::move(palette));
  }

  std::optional<WindowId> ForegroundWindow() override {
    const HWND window = GetForegroundWindow();
    if (!window) return std::nullopt;
    return static_cast<WindowId>(reinterpret_cast<uintptr_t>(window));
  }

  std::optional<Rect> WindowRect(WindowId window, bool withFrame) override {
    const HWND hwnd = ToHwnd(window);
    if (!IsWindow(hwnd)) return std::nullopt;
    RECT r{};
    if (withFrame) {
      // The frame as drawn, without the invisible resize borders GetWindowRect counts.
      if (frameBounds_ && frameBounds_(hwnd, DWMWA_EXTENDED_FRAME_BOUNDS, &r, sizeof r) == S_OK) {
        return FromRECT(r);
      }
      if (!GetWindowRect(hwnd, &r)) return std::nullopt;
      return FromRECT(r);
    }
    POINT origin{0, 0};
    if (!GetClientRect(hwnd, &r) || !ClientToScreen(hwnd, &origin)) return std::nullopt;
    return Rect{static_cast<int>(origin.x), static_cast<int>(origin.y),
                static_cast<int>(origin.x + r.right), static_cast<int>(origin.y + r.bottom)};
  }

  std::optional<Rect> TaskBarRect() override {
    const HWND bar = FindWindowW(L"Shell_TrayWnd", nullptr);
    RECT r{};
    if (!bar || !IsWindowVisible(bar) || !GetWindowRect(bar, &r)) return std::nullopt;
    return FromRECT(r);
  }

  Rect ReadPixels(const Rect& source, TBitmap& bitmap) override {
    // What the desktop holds of the source, moved to the bitmap's coordinates and cut to the
    // bitmap; `src` is that part again on the desktop.
    const Rect desktop = DesktopRect();
    const RECT wanted{source.left, source.top, source.right, source.bottom};
    const RECT shown{desktop.left, desktop.top, desktop.right, desktop.bottom};
    const RECT whole{0, 0, bitmap.Width(), bitmap.Height()};
    RECT part{}, cut{};
    if (!IntersectRect(&part, &wanted, &shown)) return {};
    OffsetRect(&part, -source.left, -source.top);
    if (!IntersectRect(&cut, &part, &whole)) return {};
    const Rect target = FromRECT(cut);
    const Rect src{source.left + target.left, source.top + target.top, source.left + target.right,
                   source.top + target.bottom};
    const int bits = bitmap.BitsPerPixel();
    if (bits < 8) throw Exception("Cannot read the screen");

    ScreenDc screen;
    DibSection dib(screen.Get(), target.Width(), target.Height(), bits, bitmap.Format(),
                   bitmap.Palette());
    // CAPTUREBLT: layered windows are part of what the screen shows.
    if (!BitBlt(dib.Dc(), 0, 0, target.Width(), target.Height(), screen.Get(), src.left, src.top,
                SRCCOPY | CAPTUREBLT)) {
      throw Exception("Cannot read the screen");
    }
    GdiFlush();
    const size_t dibRow = TBitmap::DibRowBytes(target.Width(), bits);
    const size_t used = static_cast<size_t>(target.Width()) * static_cast<size_t>(bits / 8);
    const size_t offset = static_cast<size_t>(target.left) * static_cast<size_t>(bits / 8);
    for (int y = 0; y < target.Height(); ++y) {
      std::memcpy(bitmap.Row(target.top + y) + offset, dib.Bits() + dibRow * y, used);
    }
    return target;
  }

  std::optional<CursorImage> Cursor() override {
    CURSORINFO info{};
    info.cbSize = sizeof info;
    if (!GetCursorInfo(&info)) return std::nullopt;
    CursorImage image;
    image.x = info.ptScreenPos.x;
    image.y = info.ptScreenPos.y;
    // Hidden: no pixels, which counts as wholly transparent.
    if (!(info.flags & CURSOR_SHOWING) || !info.hCursor) return image;

    ICONINFO icon{};
    if (!GetIconInfo(info.hCursor, &icon)) return std::nullopt;
    BITMAP shape{};
    const bool colour = icon.hbmColor != nullptr;
    GetObjectW(colour ? icon.hbmColor : icon.hbmMask, sizeof shape, &shape);
    if (icon.hbmColor) DeleteObject(icon.hbmColor);
    if (icon.hbmMask) DeleteObject(icon.hbmMask);
    image.xhot = static_cast<int>(icon.xHotspot);
    image.yhot = static_cast<int>(icon.yHotspot);
    image.width = shape.bmWidth;
    // A monochrome cursor's mask holds the AND mask above the XOR mask.
    image.height = colour ? shape.bmHeight : shape.bmHeight / 2;
    if (image.width <= 0 || image.height <= 0) return std::nullopt;

    // Drawn once on black and once on white: the two give the premultiplied colour and the
    // alpha of every pixel, whatever kind of cursor it is.
    ScreenDc screen;
    const PixelFormat argb = PixelFormat::Rgb32();
    DibSection onBlack(screen.Get(), image.width, image.height, 32, argb, {});
    DibSection onWhite(screen.Get(), image.width, image.height, 32, argb, {});
    const size_t count = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    std::memset(onWhite.Bits(), 0xFF, count * 4);
    for (const DibSection* dib : {&onBlack, &onWhite}) {
      DrawIconEx(dib->Dc(), 0, 0, info.hCursor, image.width, image.height, 0, nullptr, DI_NORMAL);
    }
    GdiFlush();
    image.argb.resize(count);
    const auto* black = reinterpret_cast<const uint32_t*>(onBlack.Bits());
    const auto* white = reinterpret_cast<const uint32_t*>(onWhite.Bits());
    for (size_t i = 0; i < count; ++i) {
      // alpha = 255 - (white - black), from the green channel; inverting pixels count as
      // opaque.
      const int g0 = (black[i] >> 8) & 0xFF, g1 = (white[i] >> 8) & 0xFF;
      const uint32_t alpha = static_cast<uint32_t>(std::clamp(255 - (g1 - g0), 0, 255));
      image.argb[i] = (alpha << 24) | (black[i] & 0xFFFFFF);
    }
    return image;
  }

  // GDI sets up nothing ahead of a BitBlt.
  void PrepareCapture() override {}

 private:
  using FrameBoundsFunction = HRESULT(WINAPI*)(HWND, DWORD, PVOID, DWORD);
  using MonitorDpiFunction = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
  HMODULE dwmapi_ = nullptr;
  FrameBoundsFunction frameBounds_ = nullptr;
  HMODULE shcore_ = nullptr;
  MonitorDpiFunction monitorDpi_ = nullptr;
};

}  // namespace

std::unique_ptr<WindowSystemPath> OpenGdiPath() {
  return std::make_unique<GdiPath>();
}

}  // namespace pruvo
