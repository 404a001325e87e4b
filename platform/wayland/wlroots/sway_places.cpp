// SPDX-License-Identifier: MIT
#include "platform/wayland/wlroots/sway_places.h"

#include <QGuiApplication>
#include <QScreen>
#include <string>

#include "core/exceptions.h"

namespace pruvo {

// Tells where sway's focused window and the primary output's bar lie in device pixels, by asking
// sway_ for layout rectangles and converting them through layout_; an Exception from the IPC
// becomes an empty result.
std::optional<SwayPlaces> SwayPlaces::FromEnvironment(const OutputLayout& layout) {
  auto sway = SwayIpc::FromEnvironment();
  if (!sway || !sway->DrawsTheDisplay()) return std::nullopt;
  return SwayPlaces(std::move(*sway), layout);
}

std::optional<Rect> SwayPlaces::FocusedWindow(bool withFrame) {
  try {
    const auto window = sway_.FocusedWindow();
    if (!window) return std::nullopt;
    // The window may close between the two requests, in which case its id is no longer found.
    const auto rect = sway_.WindowRect(*window, withFrame);
    if (!rect) return std::nullopt;
    return layout_.LayoutToDevice(*rect);
  } catch (const Exception&) {
    return std::nullopt;
  }
}

std::optional<Rect> SwayPlaces::PrimaryBar() {
  const QScreen* primary = QGuiApplication::primaryScreen();
  try {
    const auto bar = sway_.BarRect(primary ? primary->name().toStdString() : std::string());
    if (!bar) return std::nullopt;
    return layout_.LayoutToDevice(*bar);
  } catch (const Exception&) {
    return std::nullopt;
  }
}

}  // namespace pruvo
